// A page with the git workspace panel open on a folder given by the address
// (?cwd=...), its git work done through the browser road ("/__pi"), for the
// end-to-end test.
import { loadPageTexts } from "@/platform/i18n/dictionaries";
import { createRoot } from "react-dom/client";
import { GitWorkspacePanel } from "@/features/git";
import { ConfirmDialogHost } from "@/ui/confirm";

// The app loads the texts beyond its first view with the code that shows them; this page shows them at once.
await loadPageTexts("it");

const cwd = new URLSearchParams(window.location.search).get("cwd") ?? "";

createRoot(document.getElementById("root")!).render(
  <>
    <ConfirmDialogHost />
    <GitWorkspacePanel open onOpenChange={() => undefined} cwd={cwd} projectId="p1" tasks={[]} />
  </>,
);
