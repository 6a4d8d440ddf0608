// One task's editor as the desktop application shows it, signed in as the
// person the address names (?email=&password=&project=&folder=&task=): the
// native commands go to the agent host through the stand-in shell, so a
// status chosen in the editor starts the column's agent on this computer.
import { loadPageTexts } from "@/platform/i18n/dictionaries";
import { createRoot } from "react-dom/client";
import { useState } from "react";
import { BrowserRouter } from "react-router";
import { AuthProvider, useAuth } from "@/features/auth";
import { TaskEditorDialog } from "@/features/task-detail";
import { AccountColumnsProvider } from "@/features/tasks";
import { AppToaster } from "@/features/toasts";
import { postAgentHost } from "@/platform/shell/agentHost";
import { loadPersistentStore } from "@/platform/store/persistentStore";
import { ConfirmDialogHost } from "@/ui/confirm";
import { TooltipProvider } from "@/ui/kit/Tooltip";
import { inMemoryStore, installStandInShell, standInPromptStream } from "../standInShell";
import { useSignedInWithFolder } from "../signedInWithFolder";

// The app loads the texts beyond its first view with the code that shows them; this page shows them at once.
await loadPageTexts("it");

const query = new URLSearchParams(window.location.search);
const place = Object.fromEntries(
  ["email", "password", "project", "folder", "task"].map((key) => [key, query.get(key) ?? ""]),
);

installStandInShell({
  ...inMemoryStore(),
  // Commands the native side forwards to the agent host under their camel-case names.
  pi_catalog: () => postAgentHost("catalog", {}),
  pi_list_global_skills: () => postAgentHost("listGlobalSkills", {}),
  available_project_directories: ({ paths }) =>
    (paths as [string, string][]).filter(([, folder]) => folder === place.folder).map(([id]) => id),
});
standInPromptStream();

function Editor() {
  const accountId = useAuth().currentAccount?.id ?? null;
  const [open, setOpen] = useState(true);
  if (!accountId) return null;
  return (
    <AccountColumnsProvider accountId={accountId}>
      {open ? <TaskEditorDialog projectId={place.project} taskId={place.task} onClose={() => setOpen(false)} /> : null}
    </AccountColumnsProvider>
  );
}

function EditorRunPage() {
  const { userId, failure } = useSignedInWithFolder(place.email, place.password, place.project, place.folder);
  return (
    <main>
      <AppToaster />
      <ConfirmDialogHost />
      {failure ? <p role="alert">{failure}</p> : null}
      {userId ? (
        <BrowserRouter>
          <AuthProvider>
            <TooltipProvider>
              <Editor />
            </TooltipProvider>
          </AuthProvider>
        </BrowserRouter>
      ) : null}
    </main>
  );
}

void loadPersistentStore().then(() => createRoot(document.getElementById("root")!).render(<EditorRunPage />));
