import { useEffect, useImperativeHandle, useRef, useState, type Ref } from "react";
import { SquareTerminal } from "lucide-react";
import { agentErrorMessage } from "@/features/agents";
import { useTranslate } from "@/platform/i18n/locale";
import { Button } from "@/ui/kit/Button";
import { mergeClassNames } from "@/ui/mergeClassNames";
import { createEmulator, type Emulator } from "../model/emulator";
import { createTerminalClient, isTerminalAvailable, type TerminalClient } from "../model/terminalClient";

export type TerminalStatus = "starting" | "running" | "exited" | "error";

export type EmbeddedTerminalHandle = {
  /** Types the command and Enter; queued until a session is open. */
  run: (command: string) => void;
  focus: () => void;
  /** Drops queued commands and replaces the session with a fresh shell. */
  cancel: () => void;
};

export type EmbeddedTerminalProps = {
  className?: string;
  readOnly?: boolean;
  /**
   * Every output text, after it was written to the screen. Where the page
   * fell behind a flood, the native session sends one repaint in place of
   * the output it held back: its text holds the rows scrolled by since and
   * the whole screen again, so rows already seen may come twice.
   */
  onData?: (text: string) => void;
  /** The shell of this session ended. */
  onExit?: () => void;
  ref?: Ref<EmbeddedTerminalHandle>;
};

// Write and resize failures are not shown: after the shell ended they only
// say "Terminale chiuso", and the overlay already says so.
const ignore = () => undefined;

export function EmbeddedTerminal({ className, readOnly = false, onData, onExit, ref }: EmbeddedTerminalProps) {
  const t = useTranslate();
  const available = isTerminalAvailable();
  const hostRef = useRef<HTMLDivElement>(null);
  const emulatorRef = useRef<Emulator | null>(null);
  const clientRef = useRef<TerminalClient | null>(null);
  const queueRef = useRef<string[]>([]);
  const readOnlyRef = useRef(readOnly);
  const onDataRef = useRef(onData);
  const onExitRef = useRef(onExit);
  const [generation, setGeneration] = useState(0);
  const [status, setStatus] = useState<TerminalStatus>("starting");
  const [error, setError] = useState<string | null>(null);

  useEffect(() => {
    onDataRef.current = onData;
    onExitRef.current = onExit;
  }, [onData, onExit]);

  useEffect(() => {
    readOnlyRef.current = readOnly;
    emulatorRef.current?.setReadOnly(readOnly);
  }, [readOnly]);

  useEffect(() => {
    const host = hostRef.current;
    if (!available || !host) return;
    let torn = false;
    let client: TerminalClient | null = null;
    let emulator: Emulator | null = null;
    let input: { dispose(): void } | null = null;
    let observer: ResizeObserver | null = null;
    setStatus("starting");
    setError(null);

    const start = async () => {
      emulator = await createEmulator(host, readOnlyRef.current);
      if (torn) {
        emulator.dispose();
        return;
      }
      emulatorRef.current = emulator;
      const screen = emulator;
      let exited = false;
      try {
        client = await createTerminalClient({
          cols: screen.cols,
          rows: screen.rows,
          onData: (text, shown) => {
            screen.write(text, shown);
            onDataRef.current?.(text);
          },
          onExit: () => {
            exited = true;
            clientRef.current = null;
            if (torn) return;
            setStatus("exited");
            onExitRef.current?.();
          },
        });
      } catch (failure) {
        if (torn) return;
        setError(agentErrorMessage(failure, t("terminal.openFailed")));
        setStatus("error");
        screen.dispose();
        emulatorRef.current = null;
        return;
      }
      if (torn) {
        client.close().catch(ignore);
        return;
      }
      if (exited) return;
      const session = client;
      clientRef.current = session;
      setStatus("running");
      input = screen.onInput((data) => {
        if (!readOnlyRef.current) session.write(data).catch(ignore);
      });
      if (typeof ResizeObserver !== "undefined") {
        observer = new ResizeObserver(() => {
          screen.fit();
          session.resize(screen.cols, screen.rows).catch(ignore);
        });
        observer.observe(host);
      }
      for (const command of queueRef.current.splice(0)) session.write(`${command}\r`).catch(ignore);
      if (!readOnlyRef.current) screen.focus();
    };
    start().catch((failure: unknown) => {
      if (torn) return;
      setError(agentErrorMessage(failure, t("terminal.openFailed")));
      setStatus("error");
    });

    return () => {
      torn = true;
      observer?.disconnect();
      input?.dispose();
      client?.close().catch(ignore);
      if (emulatorRef.current === emulator) emulatorRef.current = null;
      if (clientRef.current === client) clientRef.current = null;
      // An emulator still loading is disposed by start() once it arrives.
      emulator?.dispose();
    };
    // A session lives for one generation; read-only, onData and onExit follow through refs.
  }, [available, generation]);

  useImperativeHandle(
    ref,
    () => ({
      run: (command) => {
        const client = clientRef.current;
        if (client) client.write(`${command}\r`).catch(ignore);
        else queueRef.current.push(command);
        emulatorRef.current?.focus();
      },
      focus: () => emulatorRef.current?.focus(),
      cancel: () => {
        queueRef.current = [];
        setGeneration((current) => current + 1);
      },
    }),
    [],
  );

  if (!available) {
    return (
      <div
        className={mergeClassNames(
          "flex items-center gap-2 rounded-lg border border-border p-4 text-sm text-muted-foreground",
          className,
        )}
      >
        <SquareTerminal aria-hidden className="size-4 shrink-0" />
        <span>{t("terminal.desktopOnly")}</span>
      </div>
    );
  }

  const overlay = status === "exited" || status === "error";
  return (
    <div
      className={mergeClassNames("relative overflow-hidden rounded-lg", className)}
      style={{ background: "#0f1115" }}
      data-status={status}
    >
      <div ref={hostRef} data-testid="embedded-terminal" className="h-full w-full p-2" />
      {overlay && (
        <div className="absolute inset-0 flex flex-col items-center justify-center gap-3 bg-black/70 p-4 text-center text-sm text-white">
          <p role={status === "error" ? "alert" : "status"}>
            {status === "error" ? (error ?? t("terminal.openFailed")) : t("terminal.exited")}
          </p>
          <Button size="sm" onClick={() => setGeneration((current) => current + 1)}>
            {t("terminal.restart")}
          </Button>
        </div>
      )}
    </div>
  );
}
