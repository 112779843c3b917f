import { suite } from './suites/start_failure.mjs';

suite('firefox');
