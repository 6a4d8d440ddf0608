// The persona's chat panel as its window shows it, for a signed-in user
// (?email=&password=&project=), or the project's assistant with
// &view=assistant: questions become office jobs that this page
// claims and runs through the stand-in shell on the agent host's scripted
// agent; the page writes out where a link of the chat took it, and the
// unread count the workspace header shows. With &view=notes the chat also
// shows the persona's notes, beside the background loop that runs its jobs.
// Like every window of the account, the page relays the scheduler's wake
// events to the account's other pages.
import { loadPageTexts } from "@/platform/i18n/dictionaries";
import { createRoot } from "react-dom/client";
import { useEffect, useState } from "react";
import { BrowserRouter, useLocation, useNavigate } from "react-router";
import { TobbinAssistantProvider } from "@/features/assistant";
import { AuthProvider, useAuth } from "@/features/auth";
import { relayAutonomyWakes } from "@/features/autonomy";
import { PersonaChatPanel, type PanelView } from "@/features/persona/chat/PersonaChatPanel";
import { useConversation } from "@/features/persona/chat/useConversation";
import { useOfficeObservation } from "@/features/persona/observation/useOfficeObservation";
import { usePreferences } from "@/features/persona/updates/usePreferences";
import { ProjectAssistantPanel, useNotificationCentre, usePersonaUnreadCount } from "@/features/persona";
import { backendClient } from "@/platform/backend";
import { postAgentHost } from "@/platform/shell/agentHost";
import { loadPersistentStore } from "@/platform/store/persistentStore";
import { inMemoryStore, installStandInShell, standInPromptStream } from "../standInShell";

// The app loads the texts beyond its first view with the code that shows them; this page shows them at once.
await loadPageTexts("it");

const query = new URLSearchParams(window.location.search);
const projectId = query.get("project") || null;

installStandInShell({
  ...inMemoryStore(),
  pi_catalog: () => postAgentHost("catalog", {}),
  pi_list_global_skills: () => postAgentHost("listGlobalSkills", {}),
});
standInPromptStream();

function Chat({ observed = false }: { observed?: boolean }) {
  const { currentAccount, user } = useAuth();
  const navigate = useNavigate();
  const location = useLocation();
  const [view, setView] = useState<PanelView>("chat");
  const conversation = useConversation(
    currentAccount && user ? { accountId: currentAccount.id, userId: user.id, projectId, taskId: null } : null,
  );
  const updates = useNotificationCentre();
  const preferences = usePreferences(currentAccount && user ? { accountId: currentAccount.id, userId: user.id } : null);
  const headerUnread = usePersonaUnreadCount();
  const observation = useOfficeObservation(
    observed && currentAccount && user ? { accountId: currentAccount.id, userId: user.id, projectId } : null,
  );
  const accountId = currentAccount?.id;
  useEffect(() => (accountId && !observed ? relayAutonomyWakes(accountId) : undefined), [accountId, observed]);
  if (!currentAccount) return null;
  return (
    <div style={{ height: "90vh", width: 420 }}>
      <p data-testid="location">{`${location.pathname}${location.search}`}</p>
      <p data-testid="header-unread">{headerUnread}</p>
      <PersonaChatPanel
        view={view}
        onView={setView}
        accountId={currentAccount.id}
        userId={user?.id}
        conversation={conversation}
        onNavigate={(path) => void navigate(path)}
        updates={updates}
        preferences={preferences}
        onClose={() => undefined}
        context={{ projectId, onChoose: () => undefined }}
        observation={observed ? observation : undefined}
      />
    </div>
  );
}

/** The project's assistant beside its page, with the background loop that runs the office jobs. */
function Assistant() {
  const location = useLocation();
  return (
    <TobbinAssistantProvider>
      <p data-testid="location">{`${location.pathname}${location.search}`}</p>
      <div style={{ height: "90vh", width: 360 }}>
        <ProjectAssistantPanel projectId={projectId ?? ""} projectName="Fatture" onClose={() => undefined} />
      </div>
    </TobbinAssistantProvider>
  );
}

function ChatPage() {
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
        {query.get("view") === "assistant" ? (
          <Assistant />
        ) : query.get("view") === "notes" ? (
          <TobbinAssistantProvider>
            <Chat observed />
          </TobbinAssistantProvider>
        ) : (
          <Chat />
        )}
      </AuthProvider>
    </BrowserRouter>
  );
}

void loadPersistentStore().then(() => createRoot(document.getElementById("root")!).render(<ChatPage />));
