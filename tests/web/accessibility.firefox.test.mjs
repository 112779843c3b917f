import { suite } from './suites/accessibility.mjs';

suite('firefox');
