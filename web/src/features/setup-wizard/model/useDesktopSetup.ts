import { useCallback, useEffect, useRef, useState } from "react";
import {
  chooseNodeRuntime,
  installEnvTool,
  loadDesktopEnvStatus,
  SETUP_FLAGS,
  setSetupFlag,
  unavailableEnvStatus,
  type DesktopEnvStatus,
  type EnvTool,
  type NodePreference,
} from "@/features/environment";
import { translate } from "@/platform/i18n/translator";
import { appendLogLine, canLeaveStep, setupSteps, type SetupStepId } from "./setupSteps";

const POLL_MS = 4_000;

export type SetupBusy = null | "check" | NodePreference | EnvTool;

function messageOf(failure: unknown, fallbackKey: string): string {
  return failure instanceof Error && failure.message ? failure.message : translate(fallbackKey);
}

/** The wizard's state machine: status, current step, installs with their log, and the pending polls. */
export function useDesktopSetup(initialStatus: DesktopEnvStatus | null | undefined, onReady: () => void) {
  const [status, setStatus] = useState<DesktopEnvStatus>(initialStatus ?? unavailableEnvStatus());
  const [loading, setLoading] = useState(!initialStatus);
  const [step, setStep] = useState<SetupStepId>("git");
  const [busy, setBusy] = useState<SetupBusy>(null);
  const [error, setError] = useState<string | null>(null);
  const [log, setLog] = useState<string[]>([]);
  const [pendingGit, setPendingGit] = useState(false);
  const [pendingDocker, setPendingDocker] = useState(false);
  const [permissionsBusy, setPermissionsBusy] = useState(false);
  const mounted = useRef(true);

  useEffect(() => {
    mounted.current = true;
    if (!initialStatus) {
      void loadDesktopEnvStatus().then((loaded) => {
        if (!mounted.current) return;
        setStatus(loaded);
        setLoading(false);
      });
    }
    return () => {
      mounted.current = false;
    };
  }, [initialStatus]);

  useEffect(() => {
    if (!pendingGit && !pendingDocker) return;
    const timer = window.setInterval(() => {
      void loadDesktopEnvStatus().then((loaded) => {
        if (!mounted.current) return;
        setStatus(loaded);
        if (loaded.git.installed) setPendingGit(false);
        if (loaded.docker?.running) setPendingDocker(false);
      });
    }, POLL_MS);
    return () => window.clearInterval(timer);
  }, [pendingGit, pendingDocker]);

  const steps = setupSteps(status);
  const index = Math.max(0, steps.indexOf(step));
  const current = steps[index];
  const last = index === steps.length - 1;

  const recheck = useCallback(async () => {
    setBusy("check");
    setError(null);
    const loaded = await loadDesktopEnvStatus();
    if (mounted.current) {
      setStatus(loaded);
      setBusy(null);
    }
  }, []);

  const chooseNode = useCallback(async (preference: NodePreference) => {
    setBusy(preference);
    setError(null);
    try {
      const chosen = await chooseNodeRuntime(preference);
      if (mounted.current) setStatus(chosen);
    } catch (failure) {
      if (mounted.current) setError(messageOf(failure, "workspace.saveChoiceFailed"));
    } finally {
      if (mounted.current) setBusy(null);
    }
  }, []);

  const install = useCallback(async (tool: EnvTool) => {
    setBusy(tool);
    setError(null);
    setLog([]);
    try {
      const result = await installEnvTool(
        tool,
        (line) => mounted.current && setLog((lines) => appendLogLine(lines, line)),
      );
      if (!mounted.current) return;
      setStatus(result.status);
      if (result.error) setError(result.error);
      if (tool === "git") setPendingGit(result.pending && !result.status.git.installed);
      if (tool === "docker" || tool === "docker-start") {
        setPendingDocker(result.pending && !result.status.docker?.running);
      }
    } catch (failure) {
      if (mounted.current) setError(messageOf(failure, "account.installFailed"));
    } finally {
      if (mounted.current) setBusy(null);
    }
  }, []);

  const goTo = (next: SetupStepId) => {
    setError(null);
    setLog([]);
    setStep(next);
  };

  const back = () => {
    if (index > 0) goTo(steps[index - 1]);
  };

  const advance = () => {
    if (current === "docker") setSetupFlag(SETUP_FLAGS.dockerPromptSeen);
    if (last) {
      setSetupFlag(SETUP_FLAGS.permissionsSeen);
      setSetupFlag(SETUP_FLAGS.agentsSeen);
      onReady();
      return;
    }
    goTo(steps[index + 1]);
  };

  return {
    status,
    loading,
    steps,
    index,
    step: current,
    last,
    busy,
    error,
    log,
    pendingGit,
    pendingDocker,
    setPermissionsBusy,
    canContinue: !permissionsBusy && canLeaveStep(current, status, busy !== null),
    recheck,
    chooseNode,
    install,
    back,
    advance,
  };
}

export type DesktopSetup = ReturnType<typeof useDesktopSetup>;
