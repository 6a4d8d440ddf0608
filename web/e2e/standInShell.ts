// The desktop shell as the test pages stand it in: the commands the native
// side only forwards to the agent host go, the same way, to the host's
// browser road ("/__pi"); the page answers the few others it names itself.
import { BLANK_LINE_RECORDS, postAgentHost, streamAgentHost } from "@/platform/shell/agentHost";
import { AGENT_HOST_METHODS, type DualPathCommand } from "@/platform/shell/commandContract.generated";

type Args = Record<string, unknown>;
export type LocalCommands = Record<string, (args: Args) => unknown>;

export function installStandInShell(local: LocalCommands = {}): void {
  window.__PLINTHWICK_SHELL__ = {
    label: "main",
    invoke: async (command, args = {}) => {
      if (Object.hasOwn(local, command)) return local[command](args);
      const method = AGENT_HOST_METHODS[command as DualPathCommand];
      if (!method) throw new Error(`not in this page: ${command}`);
      return postAgentHost(method, args);
    },
    listen: async () => () => undefined,
    emit: async () => undefined,
    emitTo: async () => undefined,
    createChannel: () => ({ id: 1, close: () => undefined }),
    shell: () => Promise.reject(new Error("not in this page")),
  };
}

/** The native local store as an in-memory one, for pages whose settings need not outlive them. */
export function inMemoryStore(): LocalCommands {
  const entries: Record<string, string> = {};
  let revision = 0;
  const write = (key: string, value: unknown) => {
    if (typeof value === "string") entries[key] = value;
    else delete entries[key];
    return { key, value: typeof value === "string" ? value : null, revision: ++revision };
  };
  return {
    persistent_storage_load: () => ({ entries: { ...entries }, revision }),
    persistent_storage_read: ({ key }) => entries[String(key)] ?? null,
    persistent_storage_write: ({ key, value }) => write(String(key), value),
    persistent_storage_compare_write: ({ key, expected, value }) => {
      if ((entries[String(key)] ?? null) !== expected) throw new Error("store-conflict");
      return write(String(key), value);
    },
  };
}

type MenuItem = { id?: string; text?: string; items?: MenuItem[] };

function itemNamed(items: readonly MenuItem[], text: string): MenuItem | undefined {
  for (const item of items) {
    if (item.text === text && !item.items) return item;
    const inner = item.items ? itemNamed(item.items, text) : undefined;
    if (inner) return inner;
  }
  return undefined;
}

/**
 * The native context menus as the page sees them: the shell keeps the last
 * menu built, `window.shownMenu()` lists its item texts and
 * `window.chooseMenuItem(text)` chooses one the way the native side reports
 * a choice, answering whether it acted.
 */
export function standInContextMenus(runChosen: (id: string) => boolean): void {
  const shell = window.__PLINTHWICK_SHELL__!;
  let shown: MenuItem[] = [];
  let resources = 0;
  const fallback = shell.shell;
  shell.shell = async (operation, args = {}) => {
    if (operation === "menu.new") {
      shown = (args.items as MenuItem[]) ?? [];
      return ++resources;
    }
    if (operation === "menu.popup" || operation === "resources.close") return null;
    return fallback(operation, args);
  };
  const texts = (items: readonly MenuItem[]): string[] =>
    items.flatMap((item) => [...(item.text ? [item.text] : []), ...texts(item.items ?? [])]);
  Object.assign(window, {
    shownMenu: () => texts(shown),
    chooseMenuItem: (text: string) => {
      const item = itemNamed(shown, text);
      return item?.id ? runChosen(item.id) : false;
    },
  });
}

/**
 * Agent turns as the native side runs them: "pi_prompt" streams the host's
 * events to the page's "pi-event" listeners while the turn runs, and the
 * turn's outcome is read from those events.
 */
export function standInPromptStream(): void {
  const shell = window.__PLINTHWICK_SHELL__!;
  const listeners = new Map<string, Set<(event: { event: string; payload: unknown; windowLabel: string }) => void>>();
  const invoke = shell.invoke;
  shell.listen = async (event, handler) => {
    const set = listeners.get(event) ?? new Set();
    listeners.set(event, set);
    set.add(handler as never);
    return () => void set.delete(handler as never);
  };
  shell.invoke = async (command, args = {}) => {
    if (command !== "pi_prompt") return invoke(command, args);
    await streamAgentHost("prompt", (args as { input: Record<string, unknown> }).input, {
      separator: BLANK_LINE_RECORDS,
      startFailedKey: "errors.agentStartFailed",
      onEvent: (payload) => {
        for (const handler of listeners.get("pi-event") ?? [])
          handler({ event: "pi-event", payload, windowLabel: "main" });
      },
    });
    return undefined;
  };
}
