import { suite } from './suites/site.mjs';

suite('firefox');
