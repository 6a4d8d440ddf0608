import { useId, type ReactNode } from "react";
import { Link } from "react-router";
import { Lightbulb, Plus, Users } from "lucide-react";
import { useTranslate } from "@/platform/i18n/locale";
import { Button, buttonClassNames } from "@/ui/kit";

/**
 * A project board without tasks: a welcome in place of the columns, with the
 * first task's dialog on one side and the team's creative table on the other.
 */
export function EmptyProjectBoard({
  projectId,
  canWrite,
  onCreateTask,
}: {
  projectId: string;
  canWrite: boolean;
  onCreateTask(): void;
}) {
  const t = useTranslate();
  const titleId = useId();
  return (
    <section
      className="m-auto flex w-full max-w-3xl flex-col items-center gap-6 p-6 text-center"
      aria-labelledby={titleId}
      data-testid="empty-board"
    >
      <div className="flex flex-col gap-2">
        <p className="text-xs font-semibold tracking-widest text-muted-foreground">{t("emptyProject.eyebrow")}</p>
        <h2 id={titleId} className="text-2xl font-semibold">
          {t("emptyProject.titleStart")}
          <br />
          {t("emptyProject.titleEnd")}
        </h2>
        <p className="text-sm text-muted-foreground">{t("emptyProject.intro")}</p>
        <p className="text-sm text-muted-foreground">{t("emptyProject.hint")}</p>
      </div>
      <div className="grid w-full gap-4 text-left sm:grid-cols-2">
        <WelcomeCard
          icon={<Lightbulb aria-hidden className="size-5" />}
          eyebrow={t("emptyProject.ideaEyebrow")}
          title={t("emptyProject.ideaTitle")}
          body={t("emptyProject.ideaBody")}
          note={canWrite ? null : t("emptyProject.ideaReadOnly")}
        >
          <Button size="sm" disabled={!canWrite} onClick={onCreateTask}>
            <Plus aria-hidden /> {t("emptyProject.ideaAction")}
          </Button>
        </WelcomeCard>
        <WelcomeCard
          icon={<Users aria-hidden className="size-5" />}
          eyebrow={t("emptyProject.tableEyebrow")}
          title={t("emptyProject.tableTitle")}
          body={t("emptyProject.tableBody")}
          note={null}
        >
          <Link
            className={buttonClassNames("outline", "sm")}
            to={`/dashboard?creativeProject=${encodeURIComponent(projectId)}&creativeReturn=${encodeURIComponent(`/projects/${projectId}`)}`}
          >
            {t("emptyProject.tableAction")}
          </Link>
        </WelcomeCard>
      </div>
      <p className="text-sm text-muted-foreground">{t("emptyProject.closing")}</p>
    </section>
  );
}

function WelcomeCard({
  icon,
  eyebrow,
  title,
  body,
  note,
  children,
}: {
  icon: ReactNode;
  eyebrow: string;
  title: string;
  body: string;
  note: string | null;
  children: ReactNode;
}) {
  return (
    <div className="flex flex-col gap-2 rounded-xl border bg-card p-5">
      <span className="text-muted-foreground">{icon}</span>
      <p className="text-xs font-semibold tracking-widest text-muted-foreground">{eyebrow}</p>
      <h3 className="font-semibold">{title}</h3>
      <p className="flex-1 text-sm text-muted-foreground">{body}</p>
      <div className="mt-2">{children}</div>
      {note ? <p className="text-xs text-muted-foreground">{note}</p> : null}
    </div>
  );
}
