import { useTranslate } from "@/platform/i18n/locale";
import { Checkbox, Input, Label, Switch } from "@/ui/kit/fields";
import { toggledWeekday, type WorkSchedule } from "../model/workSchedule";

const DAYS = [1, 2, 3, 4, 5, 6, 7];

/** The working hours inside the personal form; Autopilot works only inside them. */
export function WorkScheduleBlock(props: {
  value: WorkSchedule;
  disabled: boolean;
  error: string | null;
  onChange(patch: Partial<WorkSchedule>): void;
}) {
  const t = useTranslate();
  const { value, disabled, onChange } = props;
  return (
    <fieldset className="flex flex-col gap-3 rounded-lg border p-3" disabled={disabled} data-testid="work-schedule">
      <legend className="px-1 text-sm font-medium" title={t("autonomy.scheduleHint")}>
        {t("autonomy.scheduleTitle")}
      </legend>
      <label className="flex items-center gap-2 text-sm">
        <Switch checked={value.enabled} onChange={(event) => onChange({ enabled: event.target.checked })} />
        {t("autonomy.enabled")}
      </label>
      <div className="grid gap-3 sm:grid-cols-3">
        <ScheduleField
          id="schedule-start"
          label={t("autonomy.start")}
          type="time"
          value={value.start_time}
          onChange={(start_time) => onChange({ start_time })}
        />
        <ScheduleField
          id="schedule-end"
          label={t("autonomy.end")}
          type="time"
          value={value.end_time}
          onChange={(end_time) => onChange({ end_time })}
        />
        <ScheduleField
          id="schedule-timezone"
          label={t("autonomy.timezone")}
          type="text"
          value={value.timezone}
          onChange={(timezone) => onChange({ timezone })}
        />
      </div>
      <div role="group" aria-label={t("autonomy.days")} className="flex flex-wrap gap-3">
        {DAYS.map((day) => (
          <label key={day} className="flex items-center gap-1.5 text-sm">
            <Checkbox
              checked={value.weekdays.includes(day)}
              onCheckedChange={(checked) =>
                onChange({ weekdays: toggledWeekday(value.weekdays, day, checked === true) })
              }
            />
            {t(`autonomy.day${day}`)}
          </label>
        ))}
      </div>
      {props.error ? (
        <p role="alert" className="text-sm text-destructive">
          {props.error}
        </p>
      ) : null}
    </fieldset>
  );
}

function ScheduleField(props: {
  id: string;
  label: string;
  type: "time" | "text";
  value: string;
  onChange(value: string): void;
}) {
  return (
    <div className="flex flex-col gap-1.5">
      <Label htmlFor={props.id}>{props.label}</Label>
      <Input
        id={props.id}
        type={props.type}
        step={props.type === "time" ? 60 : undefined}
        maxLength={props.type === "text" ? 100 : undefined}
        value={props.value}
        onChange={(event) => props.onChange(event.target.value)}
      />
    </div>
  );
}
