// A page with the run app on a project folder given by the address
// (?cwd=...), for the end-to-end test. The run app lives in the desktop
// application, whose run commands only forward to the agent host: the
// stand-in shell forwards each of them the same way, to the host's browser
// road ("/__pi").
import { loadPageTexts } from "@/platform/i18n/dictionaries";
import { createRoot } from "react-dom/client";
import { RunAppHost, TaskRunAppButton } from "@/features/run-app";
import { AppToaster } from "@/features/toasts";
import { TooltipProvider } from "@/ui/kit/Tooltip";
import { installStandInShell } from "../standInShell";

// The app loads the texts beyond its first view with the code that shows them; this page shows them at once.
await loadPageTexts("it");

installStandInShell();

const cwd = new URLSearchParams(window.location.search).get("cwd") ?? "";

createRoot(document.getElementById("root")!).render(
  <TooltipProvider>
    <main>
      <TaskRunAppButton cwd={cwd} projectName="Sito" variant="full" />
    </main>
    <RunAppHost userId="u1" />
    <AppToaster position="bottom-left" />
  </TooltipProvider>,
);
