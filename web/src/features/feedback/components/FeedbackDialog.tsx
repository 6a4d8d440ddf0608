import { useCallback, useEffect, useState } from "react";
import { MessageSquareWarning, Trash2 } from "lucide-react";
import { useAuth } from "@/features/auth";
import { emitProjectsChanged } from "@/features/projects-store";
import { toast } from "@/features/toasts";
import { useTranslate } from "@/platform/i18n/locale";
import { askConfirmation } from "@/ui/confirm";
import {
  Button,
  Dialog,
  DialogBody,
  DialogContent,
  DialogDescription,
  DialogHeader,
  DialogTitle,
  Input,
  Label,
  OptionSelect,
  Textarea,
} from "@/ui/kit";
import {
  convertFeedbackToTask,
  deleteFeedback,
  DESCRIPTION_LIMIT,
  loadAccountProjects,
  loadFeedback,
  loadFeedbackRights,
  sendFeedback,
  TITLE_LIMIT,
  type FeedbackKind,
  type FeedbackReport,
  type FeedbackRights,
} from "../api/feedback";

/** The round button at the bottom left that opens the feedback and problem reports dialog. */
export function FeedbackButton() {
  const t = useTranslate();
  const { user, currentAccount } = useAuth();
  const [open, setOpen] = useState(false);
  return (
    <>
      <Button
        size="icon"
        variant="outline"
        className="fixed bottom-4 left-4 z-30 rounded-full shadow"
        aria-label={t("feedback.button")}
        title={t("feedback.button")}
        onClick={() => setOpen(true)}
      >
        <MessageSquareWarning />
      </Button>
      <Dialog open={open} onOpenChange={setOpen}>
        {open && user && currentAccount ? (
          <FeedbackDialog key={`${currentAccount.id}:${user.id}`} accountId={currentAccount.id} />
        ) : null}
      </Dialog>
    </>
  );
}

interface Reports {
  rights: FeedbackRights;
  reports: FeedbackReport[];
  loading: boolean;
  error: string | null;
  reload(): Promise<void>;
  replace(reports: FeedbackReport[]): void;
}

function useReports(): Reports {
  const t = useTranslate();
  const [rights, setRights] = useState<FeedbackRights>({ viewAll: false, manage: false });
  const [reports, setReports] = useState<FeedbackReport[]>([]);
  const [loading, setLoading] = useState(true);
  const [error, setError] = useState<string | null>(null);
  const reload = useCallback(async () => {
    setLoading(true);
    try {
      const [found, list] = await Promise.all([loadFeedbackRights(), loadFeedback()]);
      setRights(found);
      setReports(list);
      setError(null);
    } catch (failure) {
      setError((failure instanceof Error && failure.message) || t("feedback.loadFailed"));
    } finally {
      setLoading(false);
    }
  }, [t]);
  useEffect(() => void reload(), [reload]);
  return { rights, reports, loading, error, reload, replace: setReports };
}

/** The form to send a report, and the reports the user may see. */
export function FeedbackDialog({ accountId }: { accountId: string }) {
  const t = useTranslate();
  const reports = useReports();
  // One operation at a time: sending, converting or deleting.
  const [busy, setBusy] = useState(false);
  const run = async (operation: () => Promise<void>) => {
    if (busy) return;
    setBusy(true);
    try {
      await operation();
    } finally {
      setBusy(false);
    }
  };
  return (
    <DialogContent className="max-w-2xl">
      <DialogHeader>
        <DialogTitle>{t("feedback.title")}</DialogTitle>
        <DialogDescription className="sr-only">{t("feedback.title")}</DialogDescription>
      </DialogHeader>
      <DialogBody className="flex flex-col gap-4">
        <ReportForm accountId={accountId} busy={busy} run={run} onSent={reports.reload} />
        <ReportList accountId={accountId} reports={reports} busy={busy} run={run} />
      </DialogBody>
    </DialogContent>
  );
}

type Run = (operation: () => Promise<void>) => Promise<void>;

function ReportForm(props: { accountId: string; busy: boolean; run: Run; onSent(): Promise<void> }) {
  const t = useTranslate();
  const [kind, setKind] = useState<FeedbackKind>("feedback");
  const [title, setTitle] = useState("");
  const [description, setDescription] = useState("");
  const blank = title.trim() === "" || description.trim() === "";
  const send = () =>
    props.run(async () => {
      try {
        await sendFeedback({ accountId: props.accountId, kind, title, description });
      } catch {
        toast.error(t("feedback.sendFailed"));
        return;
      }
      setTitle("");
      setDescription("");
      toast.success(t("feedback.sent"));
      await props.onSent();
    });
  return (
    <form
      className="flex flex-col gap-2"
      onSubmit={(event) => {
        event.preventDefault();
        void send();
      }}
    >
      <Label htmlFor="feedback-kind">{t("feedback.kind")}</Label>
      <OptionSelect
        id="feedback-kind"
        value={kind}
        onValueChange={(value) => setKind(value === "bug" ? "bug" : "feedback")}
        options={[
          { value: "feedback", label: t("feedback.kindFeedback") },
          { value: "bug", label: t("feedback.kindBug") },
        ]}
      />
      <Label htmlFor="feedback-title">{t("feedback.titleLabel")}</Label>
      <Input
        id="feedback-title"
        required
        maxLength={TITLE_LIMIT}
        value={title}
        onChange={(event) => setTitle(event.target.value)}
      />
      <Label htmlFor="feedback-description">{t("feedback.description")}</Label>
      <Textarea
        id="feedback-description"
        required
        rows={4}
        maxLength={DESCRIPTION_LIMIT}
        placeholder={t("feedback.descriptionPlaceholder")}
        value={description}
        onChange={(event) => setDescription(event.target.value)}
      />
      <Button type="submit" className="self-end" disabled={props.busy || blank}>
        {t("feedback.send")}
      </Button>
    </form>
  );
}

function ReportList(props: { accountId: string; reports: Reports; busy: boolean; run: Run }) {
  const t = useTranslate();
  const { rights, reports, loading, error, reload } = props.reports;
  const projects = useManagedProjects(props.accountId, rights.manage);
  if (error)
    return (
      <div role="alert" className="flex flex-col items-start gap-2 text-sm text-destructive">
        {error}
        <Button size="sm" variant="outline" onClick={() => void reload()}>
          {t("feedback.retryLoad")}
        </Button>
      </div>
    );
  return (
    <section aria-label={t("feedback.list")} className="flex flex-col gap-2">
      <div className="flex items-center gap-2">
        <h3 className="text-sm font-semibold">{t(rights.viewAll ? "feedback.allReports" : "feedback.yourReports")}</h3>
        <Button size="sm" variant="ghost" className="ml-auto" onClick={() => void reload()}>
          {t("feedback.refresh")}
        </Button>
      </div>
      {rights.viewAll && projects.error ? (
        <p className="text-xs text-destructive">
          {t("feedback.projectsFailed")}
          {projects.error}
        </p>
      ) : null}
      {loading ? <p className="text-sm text-muted-foreground">{t("feedback.loading")}</p> : null}
      {!loading && reports.length === 0 ? <p className="text-sm text-muted-foreground">{t("feedback.empty")}</p> : null}
      <ul className="flex flex-col gap-2">
        {reports.map((report) => (
          <ReportItem key={report.id} {...props} report={report} projects={projects.list} />
        ))}
      </ul>
    </section>
  );
}

/** The account's projects, for a manager turning reports into tasks. */
function useManagedProjects(accountId: string, manage: boolean) {
  const [list, setList] = useState<{ id: string; name: string }[]>([]);
  const [error, setError] = useState<string | null>(null);
  useEffect(() => {
    if (!manage) return;
    let live = true;
    loadAccountProjects(accountId).then(
      (found) => live && setList(found),
      (failure: unknown) => live && setError(failure instanceof Error ? failure.message : String(failure)),
    );
    return () => {
      live = false;
    };
  }, [accountId, manage]);
  return { list, error };
}

function ReportItem(props: {
  accountId: string;
  reports: Reports;
  busy: boolean;
  run: Run;
  report: FeedbackReport;
  projects: { id: string; name: string }[];
}) {
  const t = useTranslate();
  const { report, reports } = props;
  const [projectId, setProjectId] = useState("");
  const convert = () =>
    props.run(async () => {
      try {
        const taskId = await convertFeedbackToTask(report.id, projectId);
        reports.replace(
          reports.reports.map((entry) => (entry.id === report.id ? { ...entry, task_id: taskId } : entry)),
        );
        emitProjectsChanged();
        toast.success(t("feedback.taskCreated"));
      } catch {
        toast.error(t("feedback.convertFailed"));
      }
    });
  const remove = () =>
    props.run(async () => {
      const agreed = await askConfirmation(t("feedback.deleteQuestion", { title: report.title }), {
        title: t("feedback.deleteTooltip"),
        confirmLabel: t("common.delete"),
      });
      if (!agreed) return;
      try {
        await deleteFeedback(report.id, props.accountId);
        reports.replace(reports.reports.filter((entry) => entry.id !== report.id));
        toast.success(t("feedback.deleted"));
      } catch {
        toast.error(t("feedback.deleteFailed"));
      }
    });
  return (
    <li className="rounded-md border p-2 text-sm" data-testid="feedback-report">
      <div className="flex items-center gap-2 text-xs text-muted-foreground">
        <span className="font-medium text-foreground">
          {t(report.kind === "bug" ? "feedback.kindBug" : "feedback.kindFeedback")}
        </span>
        <span>{new Date(report.created_at).toLocaleString()}</span>
        {reports.rights.manage && report.account_id === props.accountId ? (
          <Button
            size="icon"
            variant="ghost"
            className="ml-auto size-6"
            aria-label={t("feedback.delete", { title: report.title })}
            title={t("feedback.deleteTooltip")}
            disabled={props.busy}
            onClick={() => void remove()}
          >
            <Trash2 />
          </Button>
        ) : null}
      </div>
      <p className="font-medium">{report.title}</p>
      <p className="whitespace-pre-wrap">{report.description}</p>
      {reports.rights.viewAll ? (
        <p className="text-xs text-muted-foreground">
          {t("feedback.accountLine")}
          {report.account_id}
          {t("feedback.authorLine")}
          {report.user_id}
        </p>
      ) : null}
      {report.task_id ? (
        <p className="text-xs">{t("feedback.converted")}</p>
      ) : reports.rights.manage ? (
        <div className="mt-1 flex items-center gap-2">
          <OptionSelect
            aria-label={t("feedback.projectFor", { title: report.title })}
            value={projectId}
            onValueChange={setProjectId}
            placeholder={t("feedback.chooseProject")}
            options={props.projects.map((project) => ({ value: project.id, label: project.name }))}
          />
          <Button size="sm" disabled={props.busy || !projectId} onClick={() => void convert()}>
            {t("feedback.createTask")}
          </Button>
        </div>
      ) : null}
    </li>
  );
}
