-- A resource's file name is kept as the name of the file alone: whatever a
-- client sends, no folder part ("../", "a/b", "C:\x") and no control
-- character is stored, so code that builds a path from the name stays inside
-- the folder it meant. The stored file's path was already made safe.

create function private.resource_file_name(p_name text) returns text
language sql immutable
as $$
  select nullif(btrim(regexp_replace(regexp_replace(coalesce(p_name, ''), '[[:cntrl:]]', '', 'g'), '^.*[/\\]', '')), '')
$$;

-- Registers files already uploaded to account / project / resource id /
-- file name; all or none.
create or replace function public.register_project_resources(p_project_id uuid, p_resources jsonb)
returns setof public.project_resources
language plpgsql volatile security definer set search_path = ''
as $$
declare
  project public.projects := private.require_project(p_project_id, 'write', true);
  item jsonb;
  resource_id uuid;
  object_path text;
  registered uuid[] := '{}';
begin
  if jsonb_typeof(p_resources) is distinct from 'array' or jsonb_array_length(p_resources) not between 1 and 100 then
    raise exception 'Dati non validi: p_resources.' using errcode = 'PJ008';
  end if;
  -- parents before the pages cut from them
  for item in select value from jsonb_array_elements(p_resources) order by (value ->> 'parent_resource_id') is not null loop
    begin
      resource_id := (item ->> 'id')::uuid;
    exception when invalid_text_representation then
      resource_id := null;
    end;
    if resource_id is null or lower(coalesce(private.resource_file_name(item ->> 'filename'), '')) !~ '\.(pdf|docx|doc|txt|md|csv|png|jpg|jpeg|webp|gif)$'
       or coalesce((item ->> 'byte_size')::bigint, 0) not between 1 and 10485760
       or coalesce(item ->> 'kind', 'document') not in ('image', 'document') then
      raise exception 'Dati non validi: p_resources.' using errcode = 'PJ008';
    end if;
    object_path := concat_ws('/', project.account_id, project.id, resource_id, private.safe_file_name(item ->> 'filename'));
    if not exists (select 1 from storage.objects where bucket_id = 'project-resources' and name = object_path) then
      raise exception 'Il file caricato non è stato trovato.' using errcode = 'PJ016';
    end if;
    insert into public.project_resources (id, project_id, account_id, storage_path, filename, content_type, byte_size,
                                          kind, parent_resource_id, page, width, height, created_by)
    values (resource_id, project.id, project.account_id, object_path, private.resource_file_name(item ->> 'filename'), item ->> 'content_type',
            (item ->> 'byte_size')::bigint, coalesce(item ->> 'kind', 'document'),
            (select id from public.project_resources where id = (item ->> 'parent_resource_id')::uuid and project_id = project.id),
            (item ->> 'page')::integer, (item ->> 'width')::integer, (item ->> 'height')::integer, auth.uid());
    registered := registered || resource_id;
  end loop;
  return query select * from public.project_resources where id = any (registered) order by created_at, id;
end
$$;
