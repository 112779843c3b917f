import { suite } from './suites/fill.mjs';

suite('firefox');
