import { suite } from './suites/text.mjs';

suite('firefox');
