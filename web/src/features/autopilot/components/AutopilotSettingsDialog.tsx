import { Link } from "react-router";
import { useTranslate } from "@/platform/i18n/locale";
import {
  Button,
  Dialog,
  DialogBody,
  DialogContent,
  DialogDescription,
  DialogFooter,
  DialogHeader,
  DialogTitle,
  Label,
  OptionSelect,
} from "@/ui/kit";
import { useAutopilotSettings } from "../hooks/useAutopilotSettings";
import { AUTONOMY_LEVELS, AUTONOMY_MODES, TOBBIN_ACTION_KINDS } from "../model/rules";
import { AutopilotPermissions } from "./AutopilotPermissions";

const NONE = "";

/** "Configura Autopilot": how much the person delegates on the project, to whom tasks go and who tests. */
export function AutopilotSettingsDialog({
  accountId,
  userId,
  projectId,
  projectName,
  onOpenChange,
}: {
  accountId: string;
  userId: string;
  projectId: string;
  projectName: string;
  onOpenChange(open: boolean): void;
}) {
  const t = useTranslate();
  const settings = useAutopilotSettings({ accountId, userId, projectId });
  const { rules, options } = settings;
  const choosesPeople = rules.create_task !== "observe" || rules.delegate !== "observe";
  const tester = options.testers.find((entry) => entry.id === settings.testerId);
  const testerWarning =
    rules.delegate === "observe"
      ? null
      : !tester
        ? "autopilot.missingTester"
        : tester.configured
          ? null
          : "autopilot.testerModelMissing";
  const modeLabel = (mode: string) => t(`autopilot.rule_${mode}`);

  const submit = async () => {
    if (await settings.save()) onOpenChange(false);
  };

  return (
    <Dialog open onOpenChange={(open) => !settings.saving && onOpenChange(open)}>
      <DialogContent busy={settings.saving} data-testid="autopilot-settings-dialog">
        <DialogHeader>
          <DialogTitle>{t("autopilot.configure")}</DialogTitle>
          <DialogDescription>{projectName}</DialogDescription>
        </DialogHeader>
        <DialogBody className="flex flex-col gap-4 overflow-y-auto text-sm">
          <p className="text-muted-foreground">{t("autopilot.hint")}</p>
          <p className="text-xs text-muted-foreground">{t("autopilot.desktopOnly")}</p>
          <fieldset className="flex flex-col gap-2" disabled={!settings.ready}>
            <legend className="font-medium">{t("autopilot.howMuch")}</legend>
            {AUTONOMY_LEVELS.map((level) => (
              <div key={level} className="flex items-center gap-2">
                <Button
                  type="button"
                  variant={settings.mode === level ? "secondary" : "outline"}
                  aria-pressed={settings.mode === level}
                  onClick={() => settings.chooseMode(level)}
                >
                  {t(`autopilot.mode_${level}`)}
                  {level === "prepare" ? (
                    <span className="ml-1 text-xs text-muted-foreground">{t("autopilot.recommended")}</span>
                  ) : null}
                </Button>
                <details className="text-xs text-muted-foreground">
                  <summary aria-label={t("autopilot.info")}>ⓘ</summary>
                  {t(`autopilot.description_${level}`)}
                </details>
              </div>
            ))}
            {settings.mode === "custom" ? <p className="text-xs">{t("autopilot.customMode")}</p> : null}
          </fieldset>
          <section className="flex flex-col gap-2">
            <p className="font-medium">{t("autopilot.whenOn")}</p>
            <AutopilotPermissions rules={rules} enabled />
          </section>
          {choosesPeople ? (
            <section className="flex flex-col gap-2">
              <Label htmlFor="autopilot-assignee">{t("autopilot.assignee")}</Label>
              <OptionSelect
                id="autopilot-assignee"
                value={settings.assigneeId ?? NONE}
                disabled={!settings.ready}
                onValueChange={(value) => settings.chooseAssignee(value || null)}
                placeholder={t("autopilot.choosePerson")}
                options={options.people.map((person) => ({ value: person.id, label: person.name }))}
              />
              <p className="text-xs text-muted-foreground">{t("autopilot.assigneeHint")}</p>
              <Label htmlFor="autopilot-tester">{t("autopilot.tester")}</Label>
              <OptionSelect
                id="autopilot-tester"
                value={settings.testerId ?? NONE}
                disabled={!settings.ready}
                onValueChange={(value) => settings.chooseTester(value || null)}
                options={[
                  { value: NONE, label: t("autopilot.chooseTester") },
                  ...options.testers.map((entry) => ({
                    value: entry.id,
                    label: entry.suggested ? `${entry.name}${t("autopilot.suggested")}` : entry.name,
                  })),
                ]}
              />
              <p className="text-xs text-muted-foreground">{t("autopilot.testerHint")}</p>
              {testerWarning ? (
                <p className="text-xs text-amber-700 dark:text-amber-400">
                  {t(testerWarning)}{" "}
                  <Link to="/users" className="underline">
                    {t("autopilot.configureAgents")}
                  </Link>
                </p>
              ) : null}
            </section>
          ) : null}
          <details className="flex flex-col gap-2">
            <summary className="cursor-pointer font-medium">{t("autopilot.customize")}</summary>
            <p className="text-xs text-muted-foreground">{t("autopilot.customizeHint")}</p>
            {TOBBIN_ACTION_KINDS.map((kind) => (
              <div key={kind} className="mt-2 flex items-center gap-2">
                <Label htmlFor={`autopilot-rule-${kind}`} className="w-56">
                  {t(`autonomy.action_${kind}`)}
                </Label>
                <OptionSelect
                  id={`autopilot-rule-${kind}`}
                  value={rules[kind]}
                  disabled={!settings.ready}
                  onValueChange={(mode) => settings.change(kind, mode as (typeof AUTONOMY_MODES)[number])}
                  options={AUTONOMY_MODES.map((mode) => ({ value: mode, label: modeLabel(mode) }))}
                />
              </div>
            ))}
          </details>
          {settings.error ? (
            <p className="text-sm text-destructive" role="alert">
              {settings.error}
            </p>
          ) : null}
        </DialogBody>
        <DialogFooter>
          <Button type="button" variant="outline" disabled={settings.saving} onClick={() => onOpenChange(false)}>
            {t("common.cancel")}
          </Button>
          <Button type="button" disabled={!settings.ready || settings.saving} onClick={() => void submit()}>
            {settings.saving ? t("autopilot.saving") : t("autopilot.save")}
          </Button>
        </DialogFooter>
      </DialogContent>
    </Dialog>
  );
}
