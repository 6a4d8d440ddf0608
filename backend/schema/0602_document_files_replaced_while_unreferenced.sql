-- Uploads with upsert may replace a member's own project-documents and
-- task-attachments files again, as before the published documents came;
-- a document file a revision or a draft refers to stays immutable.
create policy project_files_update on storage.objects for update to authenticated
  using (bucket_id in ('project-documents', 'task-attachments') and owner = auth.uid()
         and storage.reaches_project((storage.foldername(name))[1], (storage.foldername(name))[2])
         and (bucket_id <> 'project-documents' or not private.document_object_referenced(name)));
