-- The persona at a creative table: its turn context carries the office's
-- shared knowledge, the part of the project that every reader of the table
-- may see (the project itself, its shared tasks and its lessons), with who
-- those readers are and a content hash per source, so the computer running
-- the turn can check, right before it publishes, that nothing it cited has
-- changed or become private meanwhile. Source ids are those of the memory
-- graph, so the memory map can show what the persona is reading.
--
-- A table's session also tells its turns the plan version it started from.
-- A material an agent made with a generated image names the image's type,
-- size and file the way a person's photo does.

-- Everyone who can read the table of a project: its members and the
-- account's members allowed to write projects, approved, sorted.
create function private.ct_project_readers(p_project_id uuid) returns uuid[]
language sql stable security definer set search_path = ''
as $$
  select coalesce(array_agg(am.user_id order by am.user_id), '{}')
  from public.projects p
  join public.account_members am on am.account_id = p.account_id
  where p.id = p_project_id and private.is_approved(am.user_id)
    and (exists (select 1 from public.project_members m where m.project_id = p.id and m.user_id = am.user_id)
         or 'project.write' = any (private.effective_permissions(am.role, am.permissions)))
$$;

create function private.ct_persona_knowledge(p_session public.brainstorming_sessions) returns jsonb
language sql stable security definer set search_path = ''
as $$
  with sources as (
    select 'project:' || p.id as id, 'project' as kind, p.name as title,
           concat_ws(E'\n\n', p.description, p.context) as content, '/projects/' || p.id as href, 0 as place,
           p.updated_at
    from public.projects p where p.id = p_session.project_id
    union all
    select * from (
      select 'task:' || t.id, 'task', t.name, coalesce(t.description, ''),
             '/projects/' || t.project_id || '/tasks/' || t.id, 1, t.updated_at
      from public.tasks t
      where t.project_id = p_session.project_id and t.archived_at is null
        and t.work_context is distinct from 'personal' and t.classification is distinct from 'temporary'
      order by t.updated_at desc, t.id limit 80) newest_tasks
    union all
    select * from (
      select 'lesson:' || l.id, 'lesson', l.title, concat_ws(E'\n\n', l.situation, l.content),
             '/projects/' || l.project_id, 2, l.updated_at
      from public.project_lessons l
      where l.project_id = p_session.project_id and l.status <> 'rejected'
      order by l.updated_at desc, l.id limit 40) newest_lessons
  )
  select jsonb_build_object(
    'readerIds', to_jsonb(private.ct_project_readers(p_session.project_id)),
    'sources', coalesce((select jsonb_agg(jsonb_build_object('id', s.id, 'kind', s.kind, 'title', s.title,
                 'excerpt', left(s.content, 400), 'href', s.href,
                 'content_hash', md5(s.title || E'\n' || coalesce(s.content, '')))
               order by s.place, s.updated_at desc, s.id) from sources s), '[]'))
  where p_session.project_id is not null
$$;

create function private.ct_persona_rules() returns text
language sql immutable
as $$
  select ' Sei la persona dell’ufficio: usa come fonte solo «knowledge.sources», la conoscenza condivisa con'
    || ' tutte le persone che leggono il tavolo. Quando ti basi su una fonte, citala con un link Markdown al suo'
    || ' «href», per esempio [titolo](href); non inserire altri link.'
$$;

-- The context as before, with the plan version, and the persona's
-- knowledge and rules: the earlier reader answers, and this one adds them.
alter function public.office_get_brainstorming_turn_context(uuid, uuid, uuid, uuid) rename to ct_turn_context_base;
alter function public.ct_turn_context_base(uuid, uuid, uuid, uuid) set schema private;
revoke execute on function private.ct_turn_context_base(uuid, uuid, uuid, uuid) from public, anon, authenticated;

create function public.office_get_brainstorming_turn_context(p_session_id uuid, p_message_id uuid,
  p_agent_id uuid, p_execution_id uuid) returns jsonb
language plpgsql volatile security definer set search_path = ''
as $$
declare
  context jsonb := private.ct_turn_context_base(p_session_id, p_message_id, p_agent_id, p_execution_id);
  session public.brainstorming_sessions := private.ct_session(p_session_id);
  persona boolean := (context -> 'agent' ->> 'is_tobbin')::boolean;
begin
  return context || jsonb_build_object(
    'session', (context -> 'session') || jsonb_build_object('plan_version', session.plan_version),
    'instructions', (context ->> 'instructions') || case when persona then private.ct_persona_rules() else '' end,
    'knowledge', case when persona then private.ct_persona_knowledge(session) end);
end
$$;
select private.open_to_members('office_get_brainstorming_turn_context(uuid, uuid, uuid, uuid)');

-- Agents' images are checked like people's photos: one of four types,
-- 1 byte to 10 MiB, under the name the table gave it.
alter table public.brainstorming_materials add constraint brainstorming_agent_image_file check (
  agent_id is null or image_storage_path is null or (
    content_type in ('image/png', 'image/jpeg', 'image/webp', 'image/gif')
    and byte_size between 1 and 10485760
    and file_name = 'proposal.' || (case content_type when 'image/jpeg' then 'jpg' else split_part(content_type, '/', 2) end)
    and image_storage_path like '%/brainstorming/' || file_name)) not valid;

revoke execute on function private.ct_project_readers(uuid), private.ct_persona_knowledge(public.brainstorming_sessions),
  private.ct_persona_rules() from public, anon;

-- Inviting the persona seats it even in an account whose persona member was
-- never read before: it is created with its defaults first, as everywhere else.
alter function public.office_set_brainstorming_tobbin(uuid, boolean) rename to ct_set_tobbin_seat;
alter function public.ct_set_tobbin_seat(uuid, boolean) set schema private;
revoke execute on function private.ct_set_tobbin_seat(uuid, boolean) from public, anon, authenticated;

create function public.office_set_brainstorming_tobbin(p_session_id uuid, p_enabled boolean) returns void
language plpgsql volatile security definer set search_path = ''
as $$
begin
  if p_enabled and private.ct_can_read(p_session_id) then
    perform private.tobbin_member((select account_id from public.brainstorming_sessions where id = p_session_id));
  end if;
  perform private.ct_set_tobbin_seat(p_session_id, p_enabled);
end
$$;
select private.open_to_members('office_set_brainstorming_tobbin(uuid, boolean)');
