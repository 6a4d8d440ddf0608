// A project's AI chats panel, or with ?task= that task's chat, for a
// signed-in user (?email=&password=&project=) whose turns go through the
// browser road to the agent host's scripted agent, for the end-to-end test.
// A browser tab has no agent catalogue, so the page names the scripted model.
import { loadPageTexts } from "@/platform/i18n/dictionaries";
import { useEffect, useState } from "react";
import { createRoot } from "react-dom/client";
import { BrowserRouter } from "react-router";
import { AiChatsPanel, TaskAiChat } from "@/features/ai-chats";
import { AuthProvider, useAuth } from "@/features/auth";
import type { RunTaskRecord } from "@/features/task-runs";
import { AccountColumnsProvider } from "@/features/tasks";
import { AppToaster } from "@/features/toasts";
import { backendClient } from "@/platform/backend";
import { ConfirmDialogHost } from "@/ui/confirm";

// The app loads the texts beyond its first view with the code that shows them; this page shows them at once.
await loadPageTexts("it");

const query = new URLSearchParams(window.location.search);
const SCRIPTED = { provider: "scripted", model: "scripted" };
const projectId = query.get("project") ?? "";
const taskId = query.get("task");

function TaskChat({ taskId }: { taskId: string }) {
  const accountId = useAuth().currentAccount?.id ?? null;
  const [task, setTask] = useState<RunTaskRecord | null>(null);
  useEffect(() => {
    void backendClient
      .from("tasks")
      .select("*")
      .eq("id", taskId)
      .single<RunTaskRecord>()
      .then(({ data }) => setTask(data));
  }, [taskId]);
  if (!task || !accountId) return null;
  return (
    <AccountColumnsProvider accountId={accountId}>
      <TaskAiChat projectId={projectId} projectName="Sito" task={task} creator={null} turnModel={SCRIPTED} />
    </AccountColumnsProvider>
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
      <ConfirmDialogHost>
        <AuthProvider>
          <div style={{ height: "90vh" }}>
            {taskId ? (
              <TaskChat taskId={taskId} />
            ) : (
              <AiChatsPanel projectId={projectId} projectName="Sito" turnModel={SCRIPTED} />
            )}
          </div>
          <AppToaster />
        </AuthProvider>
      </ConfirmDialogHost>
    </BrowserRouter>
  );
}

createRoot(document.getElementById("root")!).render(<ChatPage />);
