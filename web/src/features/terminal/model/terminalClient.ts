// One terminal session of the desktop application: open, type, resize and
// close, with the session's output and end delivered in the order the native
// side read them.
import { DESKTOP_EVENTS } from "@/platform/shell/commandContract.generated";
import { invokeDesktop, isDesktopApp, listenDesktop } from "@/platform/shell/desktop";
import { decodeBase64 } from "./base64";

/** Terminals run only inside the desktop application. */
export const isTerminalAvailable = isDesktopApp;

export type TerminalClientOptions = {
  cols: number;
  rows: number;
  /** `shown` is called once the text has been drawn, so the shell is paced to the screen. */
  onData: (text: string, shown: () => void) => void;
  onExit: (code: number | null) => void;
};

export type TerminalClient = {
  id: string;
  write: (text: string) => Promise<void>;
  resize: (cols: number, rows: number) => Promise<void>;
  close: () => Promise<void>;
};

/** `bytes`: what the shell wrote, or a repaint standing for output the page fell behind on, in base64. */
type DataPayload = { id: string; bytes: string };
type ExitPayload = { id: string; code?: number | null };
// The native side repaints instead of sending every byte once more than a
// quarter of a million bytes it sent are not yet reported drawn (or, where
// it cannot, stops reading past two million); reports go out in batches
// this large.
const REPORT_SHOWN_EVERY = 128 * 1024;

type Buffered = { kind: "data"; payload: DataPayload } | { kind: "exit"; payload: ExitPayload };

export async function createTerminalClient(options: TerminalClientOptions): Promise<TerminalClient> {
  // Events that arrive before the id is known wait here, so the shell's first
  // output (its prompt) is never lost.
  let id: string | null = null;
  let buffered: Buffered[] | null = [];
  let finished = false;
  let unlisteners: Array<() => void> = [];
  let unreported = 0;
  // The shell's bytes become text here, with the page's own decoder; a
  // character cut between two outputs waits for its rest.
  const decoder = new TextDecoder();
  const shown = (length: number) => {
    unreported += length;
    if (finished || id === null || unreported < REPORT_SHOWN_EVERY) return;
    const bytes = unreported;
    unreported = 0;
    invokeDesktop<void>("terminal_ack", { id, bytes }).catch(() => undefined);
  };
  const stopListening = () => {
    for (const unlisten of unlisteners) unlisten();
    unlisteners = [];
  };
  const handle = (event: Buffered) => {
    if (finished || event.payload.id !== id) return;
    if (event.kind === "data") {
      const bytes = decodeBase64(event.payload.bytes);
      const text = decoder.decode(bytes, { stream: true });
      if (text) options.onData(text, () => shown(bytes.length));
      else shown(bytes.length);
      return;
    }
    finished = true;
    stopListening();
    options.onExit(event.payload.code ?? null);
  };
  const receive = (event: Buffered) => {
    if (buffered) buffered.push(event);
    else handle(event);
  };

  unlisteners.push(
    await listenDesktop<DataPayload>(DESKTOP_EVENTS.terminalData, ({ payload }) => receive({ kind: "data", payload })),
    await listenDesktop<ExitPayload>(DESKTOP_EVENTS.terminalExit, ({ payload }) => receive({ kind: "exit", payload })),
  );
  try {
    id = await invokeDesktop<string>("terminal_open", { cols: options.cols, rows: options.rows });
  } catch (failure) {
    stopListening();
    throw failure;
  }
  const early = buffered;
  buffered = null;
  for (const event of early) handle(event);

  const sessionId = id;
  return {
    id: sessionId,
    write: (text) => invokeDesktop<void>("terminal_write", { id: sessionId, data: text }),
    resize: (cols, rows) => invokeDesktop<void>("terminal_resize", { id: sessionId, cols, rows }),
    close: () => {
      stopListening();
      return invokeDesktop<void>("terminal_close", { id: sessionId });
    },
  };
}
