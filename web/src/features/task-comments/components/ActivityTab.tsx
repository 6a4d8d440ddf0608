import { useTranslate } from "@/platform/i18n/locale";
import { PageListHead } from "./PageListHead";
import { activityEventText, type ActivityNames } from "@/features/tasks";
import type { useTaskActivity } from "../model/useTaskActivity";

export function ActivityTab({ state, names }: { state: ReturnType<typeof useTaskActivity>; names: ActivityNames }) {
  const t = useTranslate();
  return (
    <section className="flex flex-col gap-2">
      <PageListHead state={state} />
      <ul className="flex flex-col gap-1 text-sm">
        {state.events.map((event) => {
          const text = activityEventText(event, names, t("activity.member"));
          return (
            <li key={event.id} data-testid="activity-event">
              {t(text.key, text.params)}{" "}
              <span className="text-xs text-muted-foreground">
                {new Date(event.created_at).toLocaleString("it-IT")}
              </span>
            </li>
          );
        })}
      </ul>
    </section>
  );
}
