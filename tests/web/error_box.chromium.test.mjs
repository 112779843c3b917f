import { suite } from './suites/error_box.mjs';

suite('chromium');
