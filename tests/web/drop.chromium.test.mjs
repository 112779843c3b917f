import { suite } from './suites/drop.mjs';

suite('chromium');
