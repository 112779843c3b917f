import { suite } from './suites/window.mjs';

suite('chromium');
