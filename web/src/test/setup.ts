import { afterAll, afterEach, inject, vi } from "vitest";
import { cleanup, configure } from "@testing-library/react";
import { toast } from "sonner";
import { addLanguageDictionary } from "@/platform/i18n/dictionaries";
import { SUPPORTED_LOCALES } from "@/platform/i18n/locales";

// A page loads a language's texts when it is chosen; tests speak any language
// at once, from the texts the run's global setup read (globalSetup.ts).
const dictionaries = inject("dictionaries");
for (const language of SUPPORTED_LOCALES) addLanguageDictionary(language, dictionaries[language]);

// Suites run in parallel on a shared machine: give rendering some slack.
configure({ asyncUtilTimeout: 5000 });

// The toast library hands its state changes to timers: 0 ms after a toast
// comes or goes, 200 ms before a dismissed one unmounts. One that fires after
// the file's page environment is gone fails the run ("window is not defined").
const TOAST_TIMERS_SETTLED_MS = 400;

afterEach(() => {
  cleanup();
  delete window.__PLINTHWICK_SHELL__;
  window.localStorage.clear();
});

afterAll(async () => {
  vi.useRealTimers();
  toast.dismiss();
  cleanup();
  await new Promise((resolve) => setTimeout(resolve, TOAST_TIMERS_SETTLED_MS));
});
