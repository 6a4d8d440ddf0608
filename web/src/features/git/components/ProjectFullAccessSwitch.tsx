import { ShieldAlert, ShieldCheck } from "lucide-react";
import { useEffect, useState } from "react";
import { projectIsolation } from "@/features/project-settings";
import { useTranslate } from "@/platform/i18n/locale";
import { usePersistedSetting } from "@/platform/store/persistedSetting";
import { Label, Switch } from "@/ui/kit";
import { loadIsolationStatus, type IsolationStatus } from "../api";

const NO_SANDBOX: IsolationStatus = { kind: "none", tool: null, reason: null };

export interface ProjectFullAccessSwitchProps {
  projectId: string | null | undefined;
  /** The signed-in user, whose setting this is. */
  scope: string | null | undefined;
  id?: string;
}

/** Whether the project's agent runs go without the command-line tools' sandbox on this computer. */
export function ProjectFullAccessSwitch({
  projectId,
  scope,
  id = "project-full-access",
}: ProjectFullAccessSwitchProps) {
  const t = useTranslate();
  const [levels, setLevels] = usePersistedSetting(projectIsolation, scope);
  const [status, setStatus] = useState<IsolationStatus | null>(null);

  useEffect(() => {
    let live = true;
    loadIsolationStatus().then(
      (answer) => live && setStatus(answer),
      () => live && setStatus(NO_SANDBOX),
    );
    return () => {
      live = false;
    };
  }, []);

  const unavailable = (status ?? NO_SANDBOX).kind === "none";
  const fullAccess = projectId ? levels[projectId] === "none" : false;
  const change = (on: boolean) => {
    if (!projectId) return;
    const next = { ...levels };
    if (on) next[projectId] = "none";
    else delete next[projectId];
    setLevels(next);
  };
  const hint = unavailable
    ? "projects.fullAccessUnavailable"
    : fullAccess
      ? "projects.fullAccessOnHint"
      : "projects.fullAccessOffHint";
  const Icon = fullAccess || unavailable ? ShieldAlert : ShieldCheck;

  return (
    <div className="flex items-start gap-3">
      <Icon
        className={`mt-0.5 size-4 ${fullAccess || unavailable ? "text-amber-600" : "text-emerald-600"}`}
        aria-hidden
      />
      <div className="flex-1 space-y-1">
        <Label htmlFor={id}>{t("projects.fullAccess")}</Label>
        <p className="text-xs text-muted-foreground">{t(hint)}</p>
      </div>
      <Switch
        id={id}
        checked={fullAccess}
        disabled={!projectId || unavailable}
        onChange={(event) => change(event.currentTarget.checked)}
      />
    </div>
  );
}
