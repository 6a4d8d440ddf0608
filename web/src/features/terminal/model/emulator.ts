// The terminal emulator (xterm.js with its fit and link add-ons, drawn with
// WebGL where the page has it), loaded only when a terminal is first shown so
// the rest of the UI does not carry it.
import type { Terminal } from "@xterm/xterm";
import type { WebglAddon } from "@xterm/addon-webgl";
import { isOpenableUrl, openExternalUrl } from "@/platform/shell/desktopCommands";

export const TERMINAL_THEME = {
  background: "#0f1115",
  foreground: "#e6e6e6",
  cursor: "#f5c451",
  selectionBackground: "#3a4150",
};

export function emulatorOptions(readOnly: boolean) {
  return {
    theme: TERMINAL_THEME,
    fontFamily: "ui-monospace, SFMono-Regular, Menlo, Consolas, monospace",
    fontSize: 12,
    lineHeight: 1.2,
    // The native session fills as many rows when it repaints a flood the
    // page fell behind on (TerminalOptions::page_scrollback_rows).
    scrollback: 5000,
    cursorBlink: !readOnly,
    disableStdin: readOnly,
  };
}

export type Emulator = {
  cols: number;
  rows: number;
  /** `done` runs once the text has been parsed into the screen. */
  write(text: string, done?: () => void): void;
  focus(): void;
  fit(): void;
  setReadOnly(readOnly: boolean): void;
  onInput(listener: (data: string) => void): { dispose(): void };
  dispose(): void;
};

// Drawing with WebGL leaves the page's main thread to parsing the output, which
// is what bounds a fast stream. Without WebGL, or once its context is lost,
// xterm.js draws with the DOM.
function drawWithWebgl(terminal: Terminal, Webgl: typeof WebglAddon) {
  try {
    const webgl = new Webgl();
    webgl.onContextLoss(() => webgl.dispose());
    terminal.loadAddon(webgl);
  } catch (failure) {
    console.warn("Terminale disegnato senza WebGL:", String(failure));
  }
}

// Only a clicked web link is opened, and only an http(s) one.
function openLink(_event: MouseEvent, uri: string) {
  if (!isOpenableUrl(uri)) return;
  openExternalUrl(uri).catch((failure: unknown) => console.error("Apertura del link non riuscita:", failure));
}

/** A live emulator shown in `host`, fitted to it. */
export async function createEmulator(host: HTMLElement, readOnly: boolean): Promise<Emulator> {
  const [xterm, { FitAddon }, { WebLinksAddon }, webgl] = await Promise.all([
    import("@xterm/xterm"),
    import("@xterm/addon-fit"),
    import("@xterm/addon-web-links"),
    import("@xterm/addon-webgl"),
    import("@xterm/xterm/css/xterm.css"),
  ]);
  const terminal = new xterm.Terminal(emulatorOptions(readOnly));
  const fit = new FitAddon();
  terminal.loadAddon(fit);
  terminal.loadAddon(new WebLinksAddon(openLink));
  terminal.open(host);
  drawWithWebgl(terminal, webgl.WebglAddon);
  fit.fit();
  return {
    get cols() {
      return terminal.cols;
    },
    get rows() {
      return terminal.rows;
    },
    write: (text, done) => terminal.write(text, done),
    focus: () => terminal.focus(),
    fit: () => fit.fit(),
    setReadOnly: (value) => {
      terminal.options.disableStdin = value;
      terminal.options.cursorBlink = !value;
    },
    onInput: (listener) => terminal.onData(listener),
    dispose: () => terminal.dispose(),
  };
}
