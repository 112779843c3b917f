import { suite } from './suites/first_paint.mjs';

suite('chromium');
