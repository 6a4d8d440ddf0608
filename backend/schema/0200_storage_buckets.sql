-- The buckets the web UI uses, with their limits, and the policies that
-- confine each object to the people its path names: every path starts with
-- the ids (account, project, user, team) a policy checks.

insert into storage.buckets (id, name, public, file_size_limit, allowed_mime_types) values
  ('user-avatars', 'user-avatars', true, 2097152, '{image/jpeg,image/png,image/webp,image/gif}'),
  ('agent-avatars', 'agent-avatars', true, 2097152, '{image/jpeg,image/png,image/webp,image/gif}'),
  ('task-attachments', 'task-attachments', false, 10485760, '{image/jpeg,image/png,image/gif,image/webp,image/heic,image/heif,application/pdf,application/msword,application/vnd.openxmlformats-officedocument.wordprocessingml.document,application/vnd.ms-excel,application/vnd.openxmlformats-officedocument.spreadsheetml.sheet,application/vnd.ms-powerpoint,application/vnd.openxmlformats-officedocument.presentationml.presentation,text/plain,text/html,text/csv}'),
  ('project-resources', 'project-resources', false, 10485760, '{application/pdf,application/vnd.openxmlformats-officedocument.wordprocessingml.document,text/plain,text/markdown,text/csv,image/png,image/jpeg,image/webp,image/gif}'),
  ('project-documents', 'project-documents', false, null, '{text/markdown}'),
  ('project-logos', 'project-logos', false, 5242880, '{image/png,image/jpeg,image/webp}'),
  ('brainstorming-prototypes', 'brainstorming-prototypes', false, 5242880, '{text/html}'),
  ('presentation-media', 'presentation-media', false, 5242880, '{image/png,image/jpeg,image/webp}'),
  ('office-team-media', 'office-team-media', false, 5242880, '{image/jpeg,image/png,image/webp}'),
  ('office-catalog', 'office-catalog', true, null, null)
on conflict (id) do update set public = excluded.public, file_size_limit = excluded.file_size_limit,
  allowed_mime_types = excluded.allowed_mime_types, updated_at = now();

-- The account a project or team belongs to, or null. Read through dynamic
-- SQL so the policies hold before (and after) those tables exist; the table
-- name is always a literal of a policy below, never caller input.
create function storage.account_of(p_table text, p_id text) returns uuid
language plpgsql stable security definer set search_path = ''
as $$
declare
  found uuid;
begin
  if p_table not in ('projects', 'office_teams') or to_regclass('public.' || p_table) is null then
    return null;
  end if;
  execute format('select account_id from public.%I where id::text = $1', p_table) into found using p_id;
  return found;
end
$$;
grant execute on function storage.account_of(text, text) to authenticated, service_role;

-- Whether the caller is a member of the account named by the text id.
create function storage.member_of(p_account text) returns boolean
language sql stable security definer set search_path = ''
as $$
  select p_account ~ '^[0-9a-fA-F-]{36}$' and private.is_account_member(p_account::uuid)
$$;
grant execute on function storage.member_of(text) to authenticated, service_role;

-- user-avatars: user id / avatar.<ext>; read by public URL, written by that user.
create policy user_avatars_read on storage.objects for select to authenticated
  using (bucket_id = 'user-avatars');
create policy user_avatars_write on storage.objects for insert to authenticated
  with check (bucket_id = 'user-avatars' and (storage.foldername(name))[1] = auth.uid()::text);
create policy user_avatars_update on storage.objects for update to authenticated
  using (bucket_id = 'user-avatars' and (storage.foldername(name))[1] = auth.uid()::text);
create policy user_avatars_delete on storage.objects for delete to authenticated
  using (bucket_id = 'user-avatars' and (storage.foldername(name))[1] = auth.uid()::text);

-- agent-avatars: account / uploader / file; members read, the uploader writes.
create policy agent_avatars_read on storage.objects for select to authenticated
  using (bucket_id = 'agent-avatars' and storage.member_of((storage.foldername(name))[1]));
create policy agent_avatars_write on storage.objects for insert to authenticated
  with check (bucket_id = 'agent-avatars' and storage.member_of((storage.foldername(name))[1])
              and (storage.foldername(name))[2] = auth.uid()::text);
create policy agent_avatars_delete on storage.objects for delete to authenticated
  using (bucket_id = 'agent-avatars' and (storage.foldername(name))[2] = auth.uid()::text);

-- Buckets whose first folder is the account: its members read and write.
create policy account_files_read on storage.objects for select to authenticated
  using (bucket_id in ('task-attachments', 'project-resources', 'project-documents', 'brainstorming-prototypes',
                       'presentation-media')
         and storage.member_of((storage.foldername(name))[1]));
create policy account_files_write on storage.objects for insert to authenticated
  with check (bucket_id in ('task-attachments', 'project-resources', 'project-documents', 'brainstorming-prototypes',
                            'presentation-media')
              and storage.member_of((storage.foldername(name))[1]));
create policy account_files_update on storage.objects for update to authenticated
  using (bucket_id in ('project-documents', 'presentation-media') and storage.member_of((storage.foldername(name))[1]));
create policy account_files_delete on storage.objects for delete to authenticated
  using (bucket_id in ('task-attachments', 'project-resources', 'project-documents', 'brainstorming-prototypes',
                       'presentation-media')
         and storage.member_of((storage.foldername(name))[1]));

-- project-logos: project id / file; members of the project's account.
create policy project_logos_all on storage.objects for all to authenticated
  using (bucket_id = 'project-logos'
         and storage.member_of(storage.account_of('projects', (storage.foldername(name))[1])::text))
  with check (bucket_id = 'project-logos'
              and storage.member_of(storage.account_of('projects', (storage.foldername(name))[1])::text));

-- office-team-media: team id / file; members of the team's account.
create policy office_team_media_all on storage.objects for all to authenticated
  using (bucket_id = 'office-team-media'
         and storage.member_of(storage.account_of('office_teams', (storage.foldername(name))[1])::text))
  with check (bucket_id = 'office-team-media'
              and storage.member_of(storage.account_of('office_teams', (storage.foldername(name))[1])::text));

-- office-catalog: public and read only (the operator fills it as service role).
create policy office_catalog_read on storage.objects for select using (bucket_id = 'office-catalog');
