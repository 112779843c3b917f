import { suite } from './suites/site.mjs';

suite('chromium');
