// A page that readies a new project's folder the way the desktop
// application does, for the end-to-end test: the folder chosen with the
// (stand-in) folder dialog, made a repository through the agent host after
// asking, then a commit there under the project's stored author identity.
// The address names the folder (?cwd=...).
import { loadPageTexts } from "@/platform/i18n/dictionaries";
import { useState } from "react";
import { createRoot } from "react-dom/client";
import {
  gitFinishTaskBranch,
  initializeProjectFolderGit,
  ProjectGitInitCancelledError,
  resolveProjectGitIdentity,
  storeProjectGitIdentity,
} from "@/features/git";
import { LocalFolderField } from "@/features/projects";
import { AppToaster } from "@/features/toasts";
import { postAgentHost } from "@/platform/shell/agentHost";
import { loadPersistentStore } from "@/platform/store/persistentStore";
import { ConfirmDialogHost } from "@/ui/confirm";
import { inMemoryStore, installStandInShell } from "../standInShell";

// The app loads the texts beyond its first view with the code that shows them; this page shows them at once.
await loadPageTexts("it");

const cwd = new URLSearchParams(window.location.search).get("cwd") ?? "";
const USER = { id: "u1", email: null };
const PROJECT_ID = "p1";

installStandInShell({
  pick_directory: () => cwd,
  // The native command forwards to this host method unchanged.
  git_ensure_repo: (args) => postAgentHost("gitEnsureRepo", args),
  ...inMemoryStore(),
});

const messageOf = (failure: unknown) => (failure instanceof Error ? failure.message : String(failure));

function ProjectFolderPage() {
  const [folder, setFolder] = useState("");
  const [name, setName] = useState("");
  const [email, setEmail] = useState("");
  const [status, setStatus] = useState("");

  const prepare = () =>
    initializeProjectFolderGit(folder).then(
      () => setStatus("cartella pronta"),
      (failure) =>
        setStatus(failure instanceof ProjectGitInitCancelledError ? "git init rifiutato" : messageOf(failure)),
    );
  const saveIdentity = () =>
    storeProjectGitIdentity(USER.id, PROJECT_ID, { name, email }).then(
      () => setStatus("identità salvata"),
      (failure) => setStatus(messageOf(failure)),
    );
  const commit = () =>
    gitFinishTaskBranch(folder, "main", "Primo commit", resolveProjectGitIdentity(PROJECT_ID, null, USER)).then(
      (result) => setStatus(result.committed ? "commit fatto" : "niente da committare"),
      (failure) => setStatus(messageOf(failure)),
    );

  return (
    <main>
      <LocalFolderField id="folder" value={folder} problem={null} onChange={setFolder} />
      <button onClick={() => void prepare()}>Prepara cartella</button>
      <label>
        Nome autore
        <input value={name} onChange={(event) => setName(event.target.value)} />
      </label>
      <label>
        E-mail autore
        <input value={email} onChange={(event) => setEmail(event.target.value)} />
      </label>
      <button onClick={() => void saveIdentity()}>Salva identità</button>
      <button onClick={() => void commit()}>Commit</button>
      <output data-testid="status">{status}</output>
      <ConfirmDialogHost />
      <AppToaster position="bottom-left" />
    </main>
  );
}

void loadPersistentStore().then(() => createRoot(document.getElementById("root")!).render(<ProjectFolderPage />));
