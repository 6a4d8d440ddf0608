import { useCallback, useEffect, useRef, useState } from "react";
import {
  agentErrorMessage,
  loadAgentCatalog,
  logoutAgentProvider,
  setDefaultAgentModel,
  type AgentCatalog,
} from "@/features/agents";
import type { EmbeddedTerminalHandle } from "@/features/terminal";
import { toast } from "@/features/toasts";
import { cliCommandFor, findProvider, parseCliExitMarker, wrapCliCommand, type CliAction } from "./cliExit";

const POLL_MS = 4_000;

type ActiveRun = { id: string; action: CliAction; generation: number };

/** The provider list, the one terminal run at a time (install or login) and the management calls. */
export function useAgentRuntimeSetup(onCatalog?: (catalog: AgentCatalog) => void) {
  const [catalog, setCatalog] = useState<AgentCatalog | null>(null);
  const [loading, setLoading] = useState(true);
  const [busyId, setBusyId] = useState<string | null>(null);
  const [active, setActiveState] = useState<ActiveRun | null>(null);
  const [cancelling, setCancelling] = useState(false);
  const [failed, setFailed] = useState<{ id: string; action: CliAction } | null>(null);
  const [logOpen, setLogOpen] = useState(false);
  const terminal = useRef<EmbeddedTerminalHandle | null>(null);
  const activeRef = useRef<ActiveRun | null>(null);
  const generation = useRef(0);
  const output = useRef("");
  const onCatalogRef = useRef(onCatalog);
  onCatalogRef.current = onCatalog;

  const setActive = (run: ActiveRun | null) => {
    activeRef.current = run;
    setActiveState(run);
  };
  const isCurrent = (run: ActiveRun) => activeRef.current === run && generation.current === run.generation;

  const reload = useCallback(async () => {
    const loaded = await loadAgentCatalog();
    setCatalog(loaded);
    onCatalogRef.current?.(loaded);
    return loaded;
  }, []);

  const finishLogin = (run: ActiveRun, loaded: AgentCatalog) => {
    if (!isCurrent(run) || !findProvider(loaded, run.id)?.authenticated) return false;
    setActive(null);
    setCancelling(true);
    terminal.current?.cancel();
    setCancelling(false);
    return true;
  };

  const run = (id: string, action: CliAction) => {
    if (activeRef.current) return;
    const command = cliCommandFor(findProvider(catalog, id), action);
    if (!command || !terminal.current) return;
    generation.current += 1;
    setActive({ id, action, generation: generation.current });
    output.current = "";
    setFailed(null);
    setLogOpen(false);
    terminal.current.run(wrapCliCommand(command));
  };

  const onData = (chunk: string) => {
    const current = activeRef.current;
    if (!current) return;
    output.current += chunk;
    const exit = parseCliExitMarker(output.current);
    if (!exit) return;
    output.current = exit.rest;
    reload().then(
      (loaded) => {
        if (!isCurrent(current)) return;
        if (current.action === "login" && finishLogin(current, loaded)) return;
        setActive(null);
        const provider = findProvider(loaded, current.id);
        if (exit.code === 0 && current.action === "install" && provider?.auth.cli?.installed) {
          runAfterInstall.current = current.id;
          return;
        }
        setFailed({ id: current.id, action: current.action });
      },
      (failure) => {
        if (!isCurrent(current)) return;
        setActive(null);
        setFailed({ id: current.id, action: current.action });
        toast.error(agentErrorMessage(failure));
      },
    );
  };

  // An install that ended well chains into the login, once the new catalogue is in state.
  const runAfterInstall = useRef<string | null>(null);
  useEffect(() => {
    const id = runAfterInstall.current;
    if (!id || activeRef.current) return;
    runAfterInstall.current = null;
    run(id, "login");
  });

  const recheck = useCallback(async () => {
    setLoading(true);
    const current = activeRef.current;
    try {
      const loaded = await reload();
      if (current?.action === "login") finishLogin(current, loaded);
    } catch (failure) {
      toast.error(agentErrorMessage(failure));
    } finally {
      setLoading(false);
    }
  }, [reload]);

  useEffect(() => {
    void recheck();
    return () => {
      activeRef.current = null;
      generation.current += 1;
    };
  }, [recheck]);

  useEffect(() => {
    if (!active) return;
    const timer = window.setInterval(() => {
      reload().then(
        (loaded) => {
          if (active.action === "login") finishLogin(active, loaded);
        },
        (failure) => toast.error(agentErrorMessage(failure)),
      );
    }, POLL_MS);
    return () => window.clearInterval(timer);
  }, [active, reload]);

  const cancel = async () => {
    if (!activeRef.current) return;
    generation.current += 1;
    setActive(null);
    setFailed(null);
    setCancelling(true);
    terminal.current?.cancel();
    try {
      await reload();
    } catch (failure) {
      toast.error(agentErrorMessage(failure));
    } finally {
      setCancelling(false);
    }
  };

  const chooseDefault = async (providerId: string, modelId: string) => {
    setBusyId(providerId);
    try {
      await setDefaultAgentModel(providerId, modelId);
      setCatalog((current) => (current ? { ...current, defaultProvider: providerId, defaultModel: modelId } : current));
    } catch (failure) {
      toast.error(agentErrorMessage(failure));
    } finally {
      setBusyId(null);
    }
  };

  const logout = async (providerId: string) => {
    setBusyId(providerId);
    try {
      await logoutAgentProvider(providerId);
      await reload();
    } catch (failure) {
      toast.error(agentErrorMessage(failure));
    } finally {
      setBusyId(null);
    }
  };

  return {
    catalog,
    loading,
    busyId,
    active,
    cancelling,
    failed,
    logOpen,
    setLogOpen,
    terminal,
    onData,
    run,
    recheck,
    cancel,
    chooseDefault,
    logout,
  };
}

export type AgentRuntimeSetup = ReturnType<typeof useAgentRuntimeSetup>;
