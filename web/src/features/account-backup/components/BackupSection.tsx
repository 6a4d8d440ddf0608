import { Download, Loader2, Upload } from "lucide-react";
import { useRef, useState, type DragEvent } from "react";
import { useNavigate } from "react-router";
import { useAuth } from "@/features/auth";
import { toast } from "@/features/toasts";
import { useLocale, useTranslate } from "@/platform/i18n/locale";
import { downloadBlob } from "@/platform/shell/downloadBlob";
import { Button } from "@/ui/kit/Button";
import { Table, TableBody, TableCell, TableHead, TableHeader, TableRow } from "@/ui/kit/blocks";
import { backupText, buildAccountBackup, checkAccountBackup, importAccountBackup } from "../api/backupApi";
import { PREVIEW_PROBLEM_LIMIT, type BackupPayloadProject, type BackupProblem } from "../model/backupCheck";
import { backupFileName, isBackupFileTooBig, readAccountBackup, type AccountBackup } from "../model/backupFile";

const BACKUP_TYPE = "application/json;charset=utf-8";

interface Preview {
  fileName: string;
  backup: AccountBackup;
  payload: BackupPayloadProject[];
  errors: BackupProblem[];
}

type Work = "exporting" | "validating" | "importing" | null;

const messageOf = (failure: unknown) => (failure instanceof Error && failure.message.trim()) || null;

/** Every project of the account into one file, and such a file back in as new projects. */
export function BackupSection() {
  const t = useTranslate();
  const { locale } = useLocale();
  const navigate = useNavigate();
  const { user, currentAccount } = useAuth();
  const chooser = useRef<HTMLInputElement>(null);
  const [work, setWork] = useState<Work>(null);
  const [preview, setPreview] = useState<Preview | null>(null);
  const [dragging, setDragging] = useState(false);

  const exportAll = async () => {
    if (!user || !currentAccount) return toast.error(t("errors.noActiveAccount"));
    setWork("exporting");
    try {
      const backup = await buildAccountBackup(currentAccount);
      const ended = await downloadBlob(
        new Blob([backupText(backup)], { type: BACKUP_TYPE }),
        backupFileName(backup.account_name, backup.exported_at),
      );
      if (ended.outcome === "cancelled") return;
      if (ended.outcome === "failed") toast.error(t("account.exportFailed"));
      else if (backup.projects.length === 0) toast.info(t("account.exportEmpty"));
      else toast.success(t("account.exportDone", { count: backup.projects.length }));
    } catch (failure) {
      toast.error(messageOf(failure) ?? t("account.exportFailed"));
    } finally {
      setWork(null);
    }
  };

  const clearChoice = () => {
    setPreview(null);
    if (chooser.current) chooser.current.value = "";
  };

  const check = async (file: File | undefined) => {
    if (!file || work) return;
    if (isBackupFileTooBig(file)) return toast.error(t("account.fileTooBig", { mb: "50" }));
    if (!currentAccount) return toast.error(t("errors.noActiveAccount"));
    setWork("validating");
    setPreview(null);
    try {
      const backup = readAccountBackup(await file.text());
      const checked = await checkAccountBackup(backup, currentAccount.id);
      setPreview({ fileName: file.name, backup, ...checked });
      if (checked.errors.length > 0) toast.error(t("account.validationErrors"));
      else toast.success(t("account.fileValid", { count: checked.payload.length }));
    } catch (failure) {
      toast.error(messageOf(failure) ?? t("projects.readFileFailed"));
      clearChoice();
    } finally {
      setWork(null);
    }
  };

  const importAll = async () => {
    if (!preview || preview.errors.length > 0) return toast.error(t("account.invalidFile"));
    if (!user || !currentAccount) return toast.error(t("errors.noActiveAccount"));
    setWork("importing");
    try {
      const created = await importAccountBackup(preview.payload, currentAccount.id);
      toast.success(t("account.importDone", { count: created.length }));
      clearChoice();
      navigate("/dashboard");
    } catch (failure) {
      toast.error(messageOf(failure) ?? t("account.importFailed"));
    } finally {
      setWork(null);
    }
  };

  const drop = (event: DragEvent) => {
    event.preventDefault();
    setDragging(false);
    void check(event.dataTransfer.files[0]);
  };

  return (
    <section className="flex flex-col gap-6" aria-labelledby="backup-title">
      <header>
        <h2 id="backup-title" className="text-lg font-semibold">
          {t("account.backupTitle")}
        </h2>
        <p className="text-sm text-muted-foreground">{t("account.backupBody")}</p>
      </header>
      <div className="flex flex-col gap-2">
        <h3 className="text-sm font-semibold">{t("account.exportTitle")}</h3>
        <p className="text-sm text-muted-foreground">{t("account.exportBody")}</p>
        <div>
          <Button disabled={work !== null} onClick={() => void exportAll()}>
            {work === "exporting" ? <Loader2 aria-hidden className="animate-spin" /> : <Download aria-hidden />}
            {t("account.exportAll")}
          </Button>
        </div>
      </div>
      <div className="flex flex-col gap-2">
        <h3 className="text-sm font-semibold">{t("account.importTitle")}</h3>
        <p className="text-sm text-muted-foreground">{t("account.importBody")}</p>
        <label
          data-dragging={dragging ? "" : undefined}
          className="flex cursor-pointer flex-col items-center gap-2 rounded-lg border border-dashed p-6 text-sm data-[dragging]:bg-accent"
          onDragOver={(event) => {
            event.preventDefault();
            setDragging(true);
          }}
          onDragLeave={() => setDragging(false)}
          onDrop={drop}
        >
          <Upload aria-hidden className="size-5" />
          <span>{t("account.chooseBackup")}</span>
          <input
            ref={chooser}
            type="file"
            accept=".json,application/json"
            className="sr-only"
            aria-label={t("account.chooseBackup")}
            disabled={work !== null}
            onChange={(event) => void check(event.target.files?.[0])}
          />
        </label>
        {work === "validating" ? <p role="status">{t("account.validating")}</p> : null}
        {work === "importing" && preview ? (
          <div role="status" className="flex flex-col gap-1">
            <span>{t("account.importingAll", { total: preview.payload.length })}</span>
            <div
              role="progressbar"
              aria-label={t("account.importingAll", { total: preview.payload.length })}
              className="h-1 animate-pulse rounded bg-primary"
            />
          </div>
        ) : null}
        {preview ? (
          <BackupPreview
            preview={preview}
            locale={locale}
            busy={work !== null}
            onImport={() => void importAll()}
            onCancel={clearChoice}
          />
        ) : null}
      </div>
    </section>
  );
}

function BackupPreview({
  preview,
  locale,
  busy,
  onImport,
  onCancel,
}: {
  preview: Preview;
  locale: string;
  busy: boolean;
  onImport(): void;
  onCancel(): void;
}) {
  const t = useTranslate();
  const exportedAt = new Date(preview.backup.exported_at);
  const problemPlace = (problem: BackupProblem) =>
    (problem.projectName || t("account.projectN", { n: problem.projectIndex + 1 })) + ": ";
  return (
    <div className="flex flex-col gap-3 rounded-lg border p-4" data-testid="backup-preview">
      <p className="text-sm font-medium">{preview.fileName}</p>
      <p className="text-sm">
        {t("account.projectsInFile", { count: preview.payload.length })} ·{" "}
        {t("account.exportedAt", {
          date: Number.isNaN(exportedAt.getTime()) ? preview.backup.exported_at : exportedAt.toLocaleString(locale),
        })}
      </p>
      {preview.errors.length > 0 ? (
        <ul role="alert" className="flex flex-col gap-1 text-sm text-destructive">
          {preview.errors.slice(0, PREVIEW_PROBLEM_LIMIT).map((problem, index) => (
            <li key={index}>
              {problemPlace(problem)}
              {problem.row !== undefined ? t("account.rowPrefix", { row: problem.row }) : null}
              {problem.message}
            </li>
          ))}
        </ul>
      ) : null}
      <Table>
        <TableHeader>
          <TableRow>
            <TableHead>{t("account.projectName")}</TableHead>
            <TableHead>{t("account.rowCount")}</TableHead>
            <TableHead>{t("account.projectDescription")}</TableHead>
          </TableRow>
        </TableHeader>
        <TableBody>
          {preview.payload.map((project, index) => (
            <TableRow key={index}>
              <TableCell>{project.name || t("account.projectN", { n: index + 1 })}</TableCell>
              <TableCell>{project.rows.length}</TableCell>
              <TableCell>{project.description?.trim() || "—"}</TableCell>
            </TableRow>
          ))}
        </TableBody>
      </Table>
      <div className="flex gap-2">
        <Button disabled={busy || preview.errors.length > 0} onClick={onImport}>
          {t("account.importProjects")}
        </Button>
        <Button variant="ghost" disabled={busy} onClick={onCancel}>
          {t("common.cancel")}
        </Button>
      </div>
    </div>
  );
}
