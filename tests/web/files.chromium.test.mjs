import { suite } from './suites/files.mjs';

suite('chromium');
