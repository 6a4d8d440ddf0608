import { useTranslate } from "@/platform/i18n/locale";
import { Label, Switch } from "@/ui/kit";

export interface GitEnabledSwitchProps {
  id: string;
  checked: boolean;
  disabled?: boolean;
  onChange(enabled: boolean): void;
}

/** Whether the new project works with branches and commits in its folder. */
export function GitEnabledSwitch({ id, checked, disabled, onChange }: GitEnabledSwitchProps) {
  const t = useTranslate();
  return (
    <div className="flex items-start justify-between gap-4 rounded-lg border p-3">
      <div className="flex flex-col gap-1">
        <Label htmlFor={id}>{t("projectSettings.gitEnabled")}</Label>
        <p className="text-xs text-muted-foreground">{t("projectSettings.gitHelp")}</p>
      </div>
      <Switch id={id} checked={checked} disabled={disabled} onChange={(event) => onChange(event.target.checked)} />
    </div>
  );
}
