import { useTranslate } from "@/platform/i18n/locale";
import { permissionSummary, type AutonomyRules } from "../model/rules";

/** What autopilot does alone and what it asks first under these rules; a single line while it is off. */
export function AutopilotPermissions({ rules, enabled }: { rules: AutonomyRules; enabled: boolean }) {
  const t = useTranslate();
  if (!enabled) return <p className="text-sm text-muted-foreground">{t("autopilot.pausedHint")}</p>;
  const summary = permissionSummary(rules);
  return (
    <div className="flex flex-col gap-2 text-sm" data-testid="autopilot-permissions">
      <PermissionList title={t("autopilot.canDoAlone")} keys={summary.alone} />
      <PermissionList title={t("autopilot.asksBefore")} keys={summary.askFirst} />
      {summary.notes.map((key) => (
        <p key={key} className="text-xs text-muted-foreground">
          {t(key)}
        </p>
      ))}
    </div>
  );
}

function PermissionList({ title, keys }: { title: string; keys: string[] }) {
  const t = useTranslate();
  return (
    <div>
      <p className="font-medium">{title}</p>
      <ul className="ml-4 list-disc">
        {keys.map((key) => (
          <li key={key}>{t(key)}</li>
        ))}
      </ul>
    </div>
  );
}
