import { useTranslate } from "@/platform/i18n/locale";

export interface RemoteRunnerSelectProps {
  runners: ReadonlyArray<{ id: string; label: string }>;
  loading: boolean;
  runnerId: string | null;
  onSelect: (runnerId: string | null) => void;
}

/** Which of the user's computers serves a browser's git: a choice, or the hint to open the desktop app. */
export function RemoteRunnerSelect({ runners, loading, runnerId, onSelect }: RemoteRunnerSelectProps) {
  const t = useTranslate();
  if (runners.length === 0 && !loading) {
    return <p className="text-sm text-muted-foreground">{t("runnerService.openDesktopHint")}</p>;
  }
  return (
    <label className="flex items-center gap-2 text-sm">
      {t("runnerService.myComputer")}
      <select
        className="rounded border px-2 py-1 text-sm"
        value={runnerId ?? ""}
        onChange={(event) => onSelect(event.target.value || null)}
      >
        <option value="">{t("runnerService.chooseComputer")}</option>
        {runners.map((runner) => (
          <option key={runner.id} value={runner.id}>
            {runner.label}
          </option>
        ))}
      </select>
    </label>
  );
}
