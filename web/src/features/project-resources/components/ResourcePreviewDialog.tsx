import { useEffect, useState } from "react";
import { useTranslate } from "@/platform/i18n/locale";
import { Dialog, DialogBody, DialogContent, DialogHeader, DialogTitle } from "@/ui/kit";
import { MarkdownText } from "@/ui/markdown/MarkdownText";
import { downloadProjectResource } from "../api/resources";
import type { ProjectResource } from "../model/resourceFiles";

type MarkdownRead = { state: "reading" } | { state: "read"; text: string } | { state: "failed"; message: string };

/** A Markdown resource's text, read from storage while the preview shows it. */
function useMarkdownText(resource: ProjectResource | null): MarkdownRead {
  const [read, setRead] = useState<MarkdownRead>({ state: "reading" });
  useEffect(() => {
    if (!resource || resource.content_type !== "text/markdown") return;
    let live = true;
    setRead({ state: "reading" });
    downloadProjectResource(resource)
      .then((blob) => blob.text())
      .then(
        (text) => live && setRead({ state: "read", text }),
        (failure: unknown) =>
          live && setRead({ state: "failed", message: failure instanceof Error ? failure.message : String(failure) }),
      );
    return () => {
      live = false;
    };
  }, [resource]);
  return read;
}

/** The preview of one resource: a Markdown document rendered, an image at its signed link. */
export function ResourcePreviewDialog({
  resource,
  url,
  onClose,
}: {
  resource: ProjectResource | null;
  url: string | undefined;
  onClose(): void;
}) {
  const t = useTranslate();
  const markdown = useMarkdownText(resource);
  return (
    <Dialog open={resource !== null} onOpenChange={(open) => !open && onClose()}>
      <DialogContent className="max-w-4xl" data-testid="resource-preview">
        <DialogHeader>
          <DialogTitle>{resource?.filename}</DialogTitle>
        </DialogHeader>
        <DialogBody className="max-h-[70vh] overflow-auto">
          {resource?.content_type === "text/markdown" ? (
            markdown.state === "reading" ? (
              <p className="text-sm text-muted-foreground">{t("projectResources.opening")}</p>
            ) : markdown.state === "failed" ? (
              <p role="alert" className="text-sm text-destructive">
                {markdown.message}
              </p>
            ) : (
              <MarkdownText text={markdown.text} />
            )
          ) : resource && url ? (
            <img src={url} alt={resource.filename} className="mx-auto max-h-[65vh] object-contain" />
          ) : null}
        </DialogBody>
      </DialogContent>
    </Dialog>
  );
}
