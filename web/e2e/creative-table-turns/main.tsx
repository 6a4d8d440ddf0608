// A creative table as a member sees it, for a signed-in user
// (?email=&password=&session=): the agents this computer shares take their
// turns through the stand-in shell on the agent host's scripted agent, on the
// real backend. With ?view=memory the page is the memory map instead, which
// follows what the persona reads in the table's window beside it.
import { loadPageTexts } from "@/platform/i18n/dictionaries";
import { createRoot } from "react-dom/client";
import { useEffect, useState } from "react";
import { BrowserRouter } from "react-router";
import { AuthProvider, useAuth } from "@/features/auth";
import { TableWorkspace } from "@/features/creative-table/table/TableWorkspace";
import { MemoryGraphPage } from "@/features/memory-graph/view/MemoryGraphPage";
import { backendClient } from "@/platform/backend";
import { postAgentHost } from "@/platform/shell/agentHost";
import { loadPersistentStore } from "@/platform/store/persistentStore";
import { inMemoryStore, installStandInShell, standInPromptStream } from "../standInShell";

// The app loads the texts beyond its first view with the code that shows them; this page shows them at once.
await loadPageTexts("it");

const query = new URLSearchParams(window.location.search);

installStandInShell({
  ...inMemoryStore(),
  pi_catalog: () => postAgentHost("catalog", {}),
  pi_list_global_skills: () => postAgentHost("listGlobalSkills", {}),
});
standInPromptStream();

function Table() {
  const { currentAccount } = useAuth();
  if (!currentAccount) return null;
  if (query.get("view") === "memory")
    return (
      <div style={{ height: "95vh" }}>
        <MemoryGraphPage />
      </div>
    );
  return (
    <div style={{ height: "95vh" }}>
      <TableWorkspace sessionId={query.get("session") ?? ""} onClose={() => undefined} />
    </div>
  );
}

function TablePage() {
  const [signedIn, setSignedIn] = useState(false);
  useEffect(() => {
    void backendClient.auth
      .signInWithPassword({ email: query.get("email") ?? "", password: query.get("password") ?? "" })
      .then(({ data }) => setSignedIn(Boolean(data.user)));
  }, []);
  if (!signedIn) return null;
  return (
    <BrowserRouter>
      <AuthProvider>
        <Table />
      </AuthProvider>
    </BrowserRouter>
  );
}

void loadPersistentStore().then(() => createRoot(document.getElementById("root")!).render(<TablePage />));
