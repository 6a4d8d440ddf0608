import { afterEach } from "vitest";
import { cleanup, configure } from "@testing-library/react";

// Suites run in parallel on a shared machine: give rendering some slack.
configure({ asyncUtilTimeout: 5000 });

afterEach(() => {
  cleanup();
  delete window.__PLINTHWICK_SHELL__;
  window.localStorage.clear();
});
