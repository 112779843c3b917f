import { suite } from './suites/text.mjs';

suite('chromium');
