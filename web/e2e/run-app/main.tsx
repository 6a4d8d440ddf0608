// A page with the run app on a project folder given by the address
// (?cwd=...), for the end-to-end test. The run app lives in the desktop
// application, whose run commands only forward to the agent host: the
// stand-in shell here forwards each of them the same way, to the host's
// browser road ("/__pi").
import { createRoot } from "react-dom/client";
import { RunAppHost, TaskRunAppButton } from "@/features/run-app";
import { AppToaster } from "@/features/toasts";
import { postAgentHost } from "@/platform/shell/agentHost";
import { AGENT_HOST_METHODS, type DualPathCommand } from "@/platform/shell/commandContract.generated";
import { TooltipProvider } from "@/ui/kit/Tooltip";

window.__PLINTHWICK_SHELL__ = {
  label: "main",
  invoke: (command, args = {}) => {
    const method = AGENT_HOST_METHODS[command as DualPathCommand];
    return method ? postAgentHost(method, args) : Promise.reject(new Error(`not in this page: ${command}`));
  },
  listen: async () => () => undefined,
  emit: async () => undefined,
  emitTo: async () => undefined,
  createChannel: () => ({ id: 1, close: () => undefined }),
  shell: () => Promise.reject(new Error("not in this page")),
};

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
