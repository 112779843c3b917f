import { suite } from './suites/fill.mjs';

suite('chromium');
