import { suite } from './suites/drop.mjs';

suite('firefox');
