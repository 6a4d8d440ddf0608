import { translate } from "@/platform/i18n/translator";
import { invokeDesktop, isDesktopApp, withDesktopEvent } from "./desktop";
import { BLANK_LINE_RECORDS, LINE_RECORDS, postAgentHost, streamAgentHost, type AgentHostEvent } from "./agentHost";
import {
  AGENT_HOST_METHODS,
  DESKTOP_EVENTS,
  type DesktopCommand,
  type DualPathCommand,
} from "./commandContract.generated";

type Args = Record<string, unknown>;

/**
 * An operation that runs in both settings: the native command inside the
 * desktop application, the same operation posted to the agent host service
 * in a browser.
 */
export function callDualPath<T = unknown>(command: DualPathCommand, args: Args = {}): Promise<T> {
  if (!isDesktopApp()) return postAgentHost<T>(AGENT_HOST_METHODS[command], args);
  if (command === "pi_wait_prompt") {
    // The native side delivers the prompt's events while the wait runs; the
    // subscription keeps them flowing to the window.
    return withDesktopEvent(
      DESKTOP_EVENTS.piEvent,
      () => undefined,
      () => invokeDesktop<T>(command, args),
    );
  }
  return invokeDesktop<T>(command, args);
}

const AGENTS_DESKTOP_ONLY = "Gli agenti sono disponibili nell’app desktop Plinthwick Office.";
const RUNTIME_DESKTOP_ONLY = "L’ambiente locale si configura nell’app desktop Plinthwick Office.";
const CREDENTIALS_DESKTOP_ONLY = "Le credenziali si salvano su questo computer dall’app Plinthwick Office.";

type BrowserAnswer = { value: () => unknown } | { reject: string };

// What the desktop-only commands answer in a browser, where they never
// reach any service.
const DESKTOP_ONLY_BROWSER_ANSWERS = {
  desktop_computer_name: { value: () => translate("desktop.computer") },
  pi_catalog: { value: () => ({ providers: [], available: false, reason: AGENTS_DESKTOP_ONLY }) },
  pi_office_catalog: { reject: AGENTS_DESKTOP_ONLY },
  pi_node_status: {
    value: () => ({ path: null, version: null, source: "missing", error: RUNTIME_DESKTOP_ONLY }),
  },
  pi_set_node_path: { reject: RUNTIME_DESKTOP_ONLY },
  pick_node_binary: { value: () => null },
  pick_directory: { value: () => null },
  git_ensure_repo: { value: () => ({ initialized: false, needsInitialization: false }) },
  pi_list_global_skills: { value: () => [] },
  pi_close_office_processes: { value: () => undefined },
  mcp_list_credentials: { value: () => [] },
  mcp_list_oauth: { value: () => [] },
  mcp_forget_server_credentials: { value: () => undefined },
  mcp_set_credential: { reject: CREDENTIALS_DESKTOP_ONLY },
  mcp_delete_credential: { reject: CREDENTIALS_DESKTOP_ONLY },
  mcp_login: { reject: CREDENTIALS_DESKTOP_ONLY },
} satisfies Partial<Record<DesktopCommand, BrowserAnswer>>;

export type DesktopOnlyCommand = keyof typeof DESKTOP_ONLY_BROWSER_ANSWERS;

/** A command that exists only natively; in a browser it answers its fixed value. */
export async function callDesktopOnly<T = unknown>(command: DesktopOnlyCommand, args: Args = {}): Promise<T> {
  if (isDesktopApp()) return invokeDesktop<T>(command, args);
  const answer: BrowserAnswer = DESKTOP_ONLY_BROWSER_ANSWERS[command];
  if ("reject" in answer) throw new Error(answer.reject);
  return answer.value() as T;
}

function eventSessionKey(payload: unknown): string | undefined {
  if (!payload || typeof payload !== "object") return undefined;
  const key = (payload as { sessionKey?: unknown }).sessionKey;
  return typeof key === "string" && key ? key : undefined;
}

function forSession(sessionKey: string, onEvent: (event: AgentHostEvent) => void) {
  return ({ payload }: { payload: unknown }) => {
    const key = eventSessionKey(payload);
    if (key === undefined || key === sessionKey) onEvent(payload as AgentHostEvent);
  };
}

function rejectWhenNotOk(answer: unknown, fallbackKey: string): void {
  if (!answer || typeof answer !== "object") return;
  const { ok, error, code } = answer as { ok?: unknown; error?: unknown; code?: unknown };
  if (ok !== false) return;
  const text = typeof error === "string" ? error.trim() : "";
  const failure = new Error(text || translate(fallbackKey));
  // "aborted" when the user stopped the turn: callers tell a stop from a failure by it.
  if (typeof code === "string" && code) Object.assign(failure, { code });
  throw failure;
}

export function loginSessionKey(providerId: string, remote: boolean): string {
  return `login:${remote ? "remote:" : ""}${providerId}`;
}

/**
 * Signs in to an agent provider, handing every login event to `onEvent`
 * (device codes, links to open, progress).
 */
export async function loginAgentProvider(
  providerId: string,
  onEvent: (event: AgentHostEvent) => void,
  options: { remote?: boolean } = {},
): Promise<void> {
  const remote = options.remote === true;
  if (!isDesktopApp()) {
    return streamAgentHost(
      "login",
      { providerId, remote },
      {
        separator: LINE_RECORDS,
        startFailedKey: "desktop.loginStartFailed",
        onEvent,
        rejectOnErrorEvent: true,
      },
    );
  }
  const answer = await withDesktopEvent(
    DESKTOP_EVENTS.piEvent,
    forSession(loginSessionKey(providerId, remote), onEvent),
    () => invokeDesktop("pi_login", { providerId, remote }),
  );
  rejectWhenNotOk(answer, "desktop.loginFailed");
}

/**
 * Sends one prompt to an agent and streams its events to `onEvent`: the one
 * prompt road of both settings. Inside the desktop application it resolves
 * with the native answer and rejects with its error text when the prompt
 * failed; in a browser the events are the whole answer and it resolves once
 * the stream ends.
 */
export async function sendAgentPrompt(
  input: Args & { sessionKey?: string },
  onEvent: (event: AgentHostEvent) => void,
): Promise<unknown> {
  if (!isDesktopApp()) {
    await streamAgentHost("prompt", input, {
      separator: BLANK_LINE_RECORDS,
      startFailedKey: "errors.agentStartFailed",
      onEvent,
    });
    return undefined;
  }
  const sessionKey = typeof input.sessionKey === "string" ? input.sessionKey : "";
  const answer = await withDesktopEvent(DESKTOP_EVENTS.piEvent, forSession(sessionKey, onEvent), () =>
    invokeDesktop("pi_prompt", { input }),
  );
  rejectWhenNotOk(answer, "errors.agentIncomplete");
  return answer;
}
