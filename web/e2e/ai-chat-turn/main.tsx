// A project's AI chats panel for a signed-in user (?email=&password=&project=)
// whose turns go through the browser road to the agent host's scripted
// agent, for the end-to-end test. A browser tab has no agent catalogue, so
// the page names the scripted model.
import { useEffect, useState } from "react";
import { createRoot } from "react-dom/client";
import { BrowserRouter } from "react-router";
import { AiChatsPanel } from "@/features/ai-chats";
import { AuthProvider } from "@/features/auth";
import { AppToaster } from "@/features/toasts";
import { backendClient } from "@/platform/backend";
import { ConfirmDialogHost } from "@/ui/confirm";

const query = new URLSearchParams(window.location.search);
const SCRIPTED = { provider: "scripted", model: "scripted" };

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
      <ConfirmDialogHost>
        <AuthProvider>
          <div style={{ height: "90vh" }}>
            <AiChatsPanel projectId={query.get("project") ?? ""} projectName="Sito" turnModel={SCRIPTED} />
          </div>
          <AppToaster />
        </AuthProvider>
      </ConfirmDialogHost>
    </BrowserRouter>
  );
}

createRoot(document.getElementById("root")!).render(<ChatPage />);
