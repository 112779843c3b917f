import { suite } from './suites/installable.mjs';

suite('chromium');
