import { toast } from "@/features/toasts";
import { useTranslate } from "@/platform/i18n/locale";
import { translate } from "@/platform/i18n/translator";
import { Button } from "@/ui/kit";
import type { GitPreviewResult, GitTreeSnapshot } from "../api";
import { describeBranchTasks } from "../flows/branchTasks";
import type { GitTask } from "../model/gitTask";

/** The branch on trial on this computer: the one this panel prepared, else the one the folder reports. */
export interface ActiveTrial {
  branch: string;
  source: string;
  base: string | null;
  sourceDirty: boolean;
}

export function activeTrial(prepared: GitPreviewResult | null, tree: GitTreeSnapshot | null): ActiveTrial | null {
  if (prepared) return prepared;
  const preview = tree?.preview;
  return preview ? { branch: preview.branch, source: preview.source, base: preview.base, sourceDirty: false } : null;
}

async function copyCommand(command: string): Promise<void> {
  try {
    await navigator.clipboard.writeText(command);
    toast.success(translate("workspace.commandCopied"));
  } catch {
    toast.error(translate("workspace.copyFailed"));
  }
}

/** Which branch is on trial, from which base, and how to open it in the project's folder. */
export function TrialStrip(props: { trial: ActiveTrial; current: string | null; tasks: readonly GitTask[] }) {
  const { trial } = props;
  const t = useTranslate();
  const command = `git checkout ${trial.branch}`;
  const open = props.current === trial.branch;
  return (
    <div role="status" className="mb-3 rounded-lg border border-border p-3 text-sm" data-trial={trial.source}>
      <p className="font-medium">
        {t("workspace.trialOnComputer", { name: describeBranchTasks(trial.source, props.tasks) })}
        {trial.base ? ` ${t("workspace.onBase", { base: trial.base })}` : null}
      </p>
      <p>{open ? t("workspace.trialOpen") : t("workspace.trialCheckout", { command })}</p>
      {trial.sourceDirty ? <p className="text-muted-foreground">{t("workspace.trialDirty")}</p> : null}
      {open ? null : (
        <Button size="sm" variant="outline" className="mt-2" onClick={() => void copyCommand(command)}>
          {t("workspace.copyCommand")}
        </Button>
      )}
    </div>
  );
}
