// The desktop shell's page API as the menu code meets it: the store-backed
// stand-in of the web tests, plus the native menu resources and the window
// operations, recorded so tests can see what reached the native side.
import { installFakeShell, type FakeShell } from "@/test/fakeShell";

export type ShellOperation = { operation: string; args: Record<string, unknown> };

export type MenuShellDouble = FakeShell & {
  operations: ShellOperation[];
  /** The menus "menu.new" made and "resources.close" has not freed, by resource id. */
  openMenus: Map<number, unknown[]>;
  windows: string[];
  /** Makes one operation reject with a text, as the native side does. */
  fail(operation: string, text: string): void;
  /** Holds one operation until the returned function lets it go on. */
  hold(operation: string): () => void;
  /** Chooses an item of a native menu: the shell emits its id as "native-menu" to the page. */
  choose(id: string): void;
};

export function installMenuShellDouble(label = "main"): MenuShellDouble {
  const fake = installFakeShell(label);
  const operations: ShellOperation[] = [];
  const openMenus = new Map<number, unknown[]>();
  const failures = new Map<string, string>();
  const held = new Map<string, Promise<void>>();
  const windows = ["main", "desktop-avatar"];
  let nextRid = 1;

  const answer = (operation: string, args: Record<string, unknown>): unknown => {
    switch (operation) {
      case "menu.new": {
        const rid = nextRid++;
        openMenus.set(rid, args.items as unknown[]);
        return rid;
      }
      case "menu.popup":
        if (!openMenus.has(args.rid as number)) throw "Menu inesistente.";
        return null;
      case "resources.close":
        openMenus.delete(args.rid as number);
        return null;
      case "window.getAllWindows":
        return [...windows];
      default:
        if (operation.startsWith("window.")) return null;
        throw `Operazione ${operation} sconosciuta.`;
    }
  };

  fake.shell.shell = async (operation, args = {}) => {
    operations.push({ operation, args });
    await held.get(operation);
    const failure = failures.get(operation);
    if (failure !== undefined) throw failure;
    return answer(operation, args);
  };

  return {
    ...fake,
    operations,
    openMenus,
    windows,
    fail: (operation, text) => failures.set(operation, text),
    hold(operation) {
      let release!: () => void;
      held.set(operation, new Promise<void>((resolve) => (release = resolve)));
      return () => {
        held.delete(operation);
        release();
      };
    },
    choose: (id) => fake.deliver("native-menu", id, "native"),
  };
}
