import { translate } from "@/platform/i18n/translator";
import { callDesktopOnly } from "@/platform/shell/bridge";
import { invokeDesktop, isDesktopApp } from "@/platform/shell/desktop";

export type NodeRuntimeSource = "custom" | "bundled" | "detected" | "missing";

/** The Node.js runtime the agents use, and the ones this computer offers. */
export type NodeRuntimeStatus = {
  preference?: string | null;
  customPath?: string | null;
  bundledPath?: string | null;
  bundledVersion?: string | null;
  detectedPath?: string | null;
  detectedVersion?: string | null;
  path: string | null;
  version: string | null;
  source: NodeRuntimeSource;
  error?: string | null;
};

export type NodePreference = "system" | "bundled";

export function loadNodeStatus(): Promise<NodeRuntimeStatus> {
  return callDesktopOnly<NodeRuntimeStatus>("pi_node_status");
}

/** Points the agents at a Node.js executable or folder; null or blank goes back to the application's own. */
export function setNodePath(path: string | null): Promise<NodeRuntimeStatus> {
  return callDesktopOnly<NodeRuntimeStatus>("pi_set_node_path", { path });
}

export function pickNodeBinary(): Promise<string | null> {
  return callDesktopOnly<string | null>("pick_node_binary");
}

/** Stores the runtime kind and answers the fresh environment status. */
export function chooseNodeRuntime<Status = unknown>(
  preference: NodePreference,
  path: string | null = null,
): Promise<Status> {
  if (!isDesktopApp()) return Promise.reject(new Error(translate("env.runtimeDesktopOnly")));
  return invokeDesktop<Status>("desktop_env_choose_node", { preference, path });
}

/** The processor architecture of the desktop build, or null in a browser. */
export async function loadCpuArch(): Promise<string | null> {
  if (!isDesktopApp()) return null;
  return invokeDesktop<string>("desktop_cpu_arch");
}

/** A short label for the runtime in use, for example "Node del computer (v22.3.0)". */
export function nodeRuntimeLabel(status: Pick<NodeRuntimeStatus, "source" | "version">): string {
  const kind = translate(`env.nodeSource.${status.source}`);
  return status.version && status.source !== "missing" ? `${kind} (${status.version})` : kind;
}
