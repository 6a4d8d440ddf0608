-- The project and task procedures as their callers meet them: what each
-- refuses (with its code and text), what a refused call leaves behind, and
-- the main paths of board moves, approvals and columns.
begin;
select * from no_plan();

select tests.new_user('alice'), tests.new_user('bob'), tests.new_user('carol'), tests.new_user('dave');
select tests.new_account('Alfa', 'alice', 'bob', 'dave');
select tests.new_account('Beta', 'carol');

-- alice (account owner) makes a project and adds bob; dave stays outside it.
select tests.act_as('alice');
create temporary table ids as
select create_project('Sito', 'Il sito', tests.account('Alfa')) as project,
       create_project('Altro', null, tests.account('Alfa')) as other;
grant select on ids to authenticated;
select add_project_member((select project from ids), tests.uid('bob'));
select tests.act_as_operator();

create function pg_temp.project() returns uuid language sql stable as $$ select project from ids $$;
create function pg_temp.task(p_name text) returns uuid language sql stable as $$ select id from tasks where name = p_name $$;

select tests.allowed('bob', $$select create_task_atomic(tests.account('Alfa'), pg_temp.project(), null,
  '{"name": "Primo", "status": "backlog"}', '[]', array[auth.uid()])$$, 'bob creates a task');
select tests.allowed('bob', $$select create_task_atomic(tests.account('Alfa'), pg_temp.project(), null,
  jsonb_build_object('name', 'Secondo', 'status', 'backlog'), jsonb_build_array(pg_temp.task('Primo')))$$,
  'bob creates a task depending on the first');
insert into tags (account_id, name, color) values (tests.account('Alfa'), 'urgente', '#c05a4e');

select is((select string_agg(task_number || ':' || name, ',' order by task_number) from tasks), '1:Primo,2:Secondo',
          'tasks are numbered within the project');
select is((select count(*) from task_dependencies), 1::bigint, 'the dependency is stored');
select is((select string_agg(event_type, ',') from task_activity_events), 'created,created', 'each creation is logged');

-- Refusals ------------------------------------------------------------------------------------
select tests.refused(who, q, code, msg, 'refused: ' || what)
from (values
  ('a task in another account''s project', 'carol',
   $$select create_task_atomic(tests.account('Alfa'), pg_temp.project(), null, '{"name": "x"}')$$, 'PJ001', 'Progetto non trovato.'),
  ('a task in a project the caller is not in', 'dave',
   $$select create_task_atomic(tests.account('Alfa'), pg_temp.project(), null, '{"name": "x"}')$$, '42501', 'Non hai accesso al progetto.'),
  ('an unknown task field', 'bob',
   $$select create_task_atomic(tests.account('Alfa'), pg_temp.project(), null, '{"name": "x", "owner": "me"}')$$, 'TK002', 'Dati del task non validi: owner.'),
  ('a date that is not one', 'bob',
   $$select create_task_atomic(tests.account('Alfa'), pg_temp.project(), null, '{"name": "x", "start_date": "2026-02-30"}')$$, 'TK002', 'Dati del task non validi: date/time field value out of range: "2026-02-30".'),
  ('an end before the start', 'bob',
   $$select create_task_atomic(tests.account('Alfa'), pg_temp.project(), null, '{"name": "x", "start_date": "2026-02-10", "end_date": "2026-02-01"}')$$, 'TK002', 'Dati del task non validi: end_date.'),
  ('a column the account lacks', 'bob',
   $$select create_task_atomic(tests.account('Alfa'), pg_temp.project(), null, '{"name": "x", "status": "nowhere"}')$$, 'TK003', 'Colonna non trovata.'),
  ('a dependency cycle', 'bob',
   $$select update_task_atomic(tests.account('Alfa'), pg_temp.task('Primo'), '{}', jsonb_build_array(pg_temp.task('Secondo')))$$, 'TK004', 'Le dipendenze contengono un ciclo.'),
  ('a dependency on itself', 'bob',
   $$select update_task_atomic(tests.account('Alfa'), pg_temp.task('Primo'), '{}', jsonb_build_array(pg_temp.task('Primo')))$$, 'TK004', 'Dipendenza non valida.'),
  ('an assignee outside the project', 'bob',
   $$select update_task_atomic(tests.account('Alfa'), pg_temp.task('Primo'), '{}', null, array[tests.uid('dave')])$$, 'TK005', 'L''assegnatario non fa parte del progetto.'),
  ('a tag of another account', 'bob',
   $$select set_task_tags(tests.account('Alfa'), pg_temp.task('Primo'), array[gen_random_uuid()])$$, 'TK006', 'Tag non trovato.'),
  ('a task of the wrong account', 'bob',
   $$select archive_task_atomic(tests.account('Beta'), pg_temp.task('Primo'))$$, 'TK001', 'Task non trovato.'),
  ('restoring an active task', 'bob',
   $$select restore_task_atomic(tests.account('Alfa'), pg_temp.task('Primo'))$$, 'TK017', 'Il task non è archiviato.'),
  ('a stale review approval', 'bob',
   $$select approve_task_review_checklist(tests.account('Alfa'), pg_temp.task('Primo'), now() - interval '1 day', '[]', '')$$,
   'TK013', 'Il task è stato modificato da un altro membro. Ricarica il task.'),
  ('a merge from a moved branch head', 'bob',
   $$select record_task_git_merge(tests.account('Alfa'), pg_temp.task('Primo'), 'task-1', 'main', 'abc', 'def', 'old', true)$$,
   'TK014', 'Il branch del task è cambiato. Ricarica e riprova.'),
  ('a move into the same project', 'bob',
   $$select move_task_to_project(tests.account('Alfa'), pg_temp.task('Primo'), pg_temp.project())$$, 'TK016', 'Progetto di destinazione non valido.'),
  ('a blank comment', 'bob',
   $$select save_task_comment(tests.account('Alfa'), pg_temp.project(), pg_temp.task('Primo'), U&'  \200B\200B ', '{}')$$, 'TC002', 'Il commento è vuoto.'),
  ('editing an unknown comment', 'bob',
   $$select save_task_comment(tests.account('Alfa'), pg_temp.project(), pg_temp.task('Primo'), 'x', '{}', gen_random_uuid())$$, 'TC001', 'Commento non trovato.'),
  ('an attachment never uploaded', 'bob',
   $$select register_task_attachment(tests.account('Alfa'), pg_temp.project(), pg_temp.task('Primo'), gen_random_uuid(), null, 'a.pdf', 'application/pdf', 100)$$,
   'TC004', 'Il file caricato non è stato trovato.'),
  ('an attachment of a refused type', 'bob',
   $$select register_task_attachment(tests.account('Alfa'), pg_temp.project(), pg_temp.task('Primo'), gen_random_uuid(), null, 'a.sh', 'application/x-sh', 100)$$,
   'TC007', 'Tipo di file non supportato.'),
  ('an attachment over 10 MiB', 'bob',
   $$select register_task_attachment(tests.account('Alfa'), pg_temp.project(), pg_temp.task('Primo'), gen_random_uuid(), null, 'a.pdf', 'application/pdf', 10485761)$$,
   'TC007', 'Il file supera il limite di 10 MB.'),
  ('an approval of a stale version', 'bob',
   $$select review_task_approval(pg_temp.task('Primo'), 'request', 7, '', null)$$, 'TA001', 'Lo stato dell''approvazione è cambiato. Ricarica e riprova.'),
  ('an unknown approval action', 'bob',
   $$select review_task_approval(pg_temp.task('Primo'), 'bless', 1, '', null)$$, 'TA002', 'Azione di approvazione non valida.'),
  ('members added by a plain member', 'bob',
   $$select add_project_member(pg_temp.project(), tests.uid('dave'))$$, '42501', 'Non hai il permesso di gestire questo progetto.'),
  ('a member from another account', 'alice',
   $$select add_project_member(pg_temp.project(), tests.uid('carol'))$$, 'PJ003', 'L''utente non fa parte dell''account del progetto.'),
  ('a member added twice', 'alice',
   $$select add_project_member(pg_temp.project(), tests.uid('bob'))$$, 'PJ004', 'L''utente è già membro del progetto.'),
  ('demoting the only owner', 'alice',
   $$select set_project_member_role((select id from project_members where user_id = auth.uid() and project_id = pg_temp.project()), 'member')$$,
   'PJ005', 'Il progetto deve avere almeno un proprietario.'),
  ('an unknown project role', 'alice',
   $$select set_project_member_role((select id from project_members where user_id = tests.uid('bob')), 'boss')$$, 'PJ006', 'Ruolo non valido.'),
  ('a permission on an unknown column', 'alice',
   $$select set_project_member_column_permission(pg_temp.project(), tests.uid('bob'), 'nowhere', false)$$, 'PJ007', 'Colonna non valida.'),
  ('an unknown merge permission', 'alice',
   $$select set_project_member_merge_permission(pg_temp.project(), tests.uid('bob'), 'can_push', true)$$, 'PJ007', 'Permesso non valido.'),
  ('a project in an account the caller left', 'alice',
   $$select create_project('Nuovo', null, tests.account('Beta'))$$, 'PR005', 'L’account è cambiato durante l’operazione'),
  ('a blank project name', 'alice',
   $$select create_project('   ', null, tests.account('Alfa'))$$, 'PR001', 'Inserisci un nome da 1 a 200 caratteri'),
  ('a project name in use', 'alice',
   $$select create_project('sito', null, tests.account('Alfa'))$$, 'PR002', 'Nome già utilizzato'),
  ('a project by a plain member', 'bob',
   $$select create_project('Mio', null, tests.account('Alfa'))$$, '42501', 'Non hai i permessi per questa operazione'),
  ('a cyclic import', 'alice',
   $$select import_project_csv('Import', '[{"external_id": "a", "parent_external_id": "b", "name": "A", "start_date": "2026-01-05", "end_date": "2026-01-06", "status": "backlog", "progress": 0, "color": "#000000"},
                                         {"external_id": "b", "parent_external_id": "a", "name": "B", "start_date": "2026-01-05", "end_date": "2026-01-06", "status": "backlog", "progress": 0, "color": "#000000"}]', tests.account('Alfa'))$$,
   'PR018', 'La gerarchia delle attività o le dipendenze contengono un ciclo'),
  ('an import with an unknown assignee', 'alice',
   $$select import_project_csv('Import', '[{"external_id": "a", "name": "A", "start_date": "2026-01-05", "end_date": "2026-01-06", "status": "backlog", "progress": 0, "color": "#000000", "assignee_emails": ["zed@test.local"]}]', tests.account('Alfa'))$$,
   'PR006', 'Email assegnatario non valida'),
  ('a column titled twice', 'alice',
   $$select save_account_column(tests.account('Alfa'), null, 'altra', ' backlog ', null, '#000000', 'none', false, 'none', null, false)$$,
   'TK009', 'Esiste già una colonna con questo titolo.'),
  ('a column without title', 'alice',
   $$select save_account_column(tests.account('Alfa'), null, 'altra', '  ', null, '#000000', 'none', false, 'none', null, false)$$,
   'TK007', 'Il titolo deve avere da 1 a 40 caratteri.'),
  ('a column colour', 'alice',
   $$select save_account_column(tests.account('Alfa'), null, 'altra', 'Altra', null, 'red', 'none', false, 'none', null, false)$$,
   'TK008', 'Colore non valido.'),
  ('a column key', 'alice',
   $$select save_account_column(tests.account('Alfa'), null, '1altra', 'Altra', null, '#000000', 'none', false, 'none', null, false)$$,
   'TK010', 'Chiave colonna non valida.'),
  ('a merge branch that reads as an option', 'alice',
   $$select save_account_column(tests.account('Alfa'), null, 'altra', 'Altra', null, '#000000', 'none', false, 'merge', '-f', false)$$,
   'TK011', 'Il branch di destinazione del merge non è valido.'),
  ('a partial column order', 'alice',
   $$select reorder_account_columns(tests.account('Alfa'), array(select id from account_columns where account_id = tests.account('Alfa') limit 2))$$,
   'TK012', 'L''elenco delle colonne non corrisponde alle colonne dell''account.'),
  ('columns changed by a plain member', 'bob',
   $$select save_account_column(tests.account('Alfa'), null, 'altra', 'Altra', null, '#000000', 'none', false, 'none', null, false)$$,
   '42501', 'Non hai il permesso di modificare le colonne dell''account.')
) as t(what, who, q, code, msg);

-- A refused call leaves nothing behind ----------------------------------------------------------
select tests.refused('bob', $$select update_task_atomic(tests.account('Alfa'), pg_temp.task('Primo'), '{"name": "Rinominato"}',
    '[]', array[tests.uid('alice')], null, array[gen_random_uuid()])$$,
  'TK006', 'Tag non trovato.', 'an update whose tags are refused is refused whole');
select is((select name from tasks where task_number = 1), 'Primo', '... the name is unchanged');
select is((select string_agg(user_id::text, ',') from task_assignees where task_id = pg_temp.task('Primo')),
          tests.uid('bob')::text, '... the assignees are unchanged');
select tests.refused('bob', $$select create_task_atomic(tests.account('Alfa'), pg_temp.project(), null, '{"name": "Terzo"}',
    '[]', null, null, array[gen_random_uuid()])$$, 'TK006', 'Tag non trovato.', 'a creation whose tags are refused');
select is((select count(*) from tasks where name = 'Terzo'), 0::bigint, '... creates no task');
select is((select last_task_number from projects where id = pg_temp.project()), 2, '... and hands out no number');
select tests.allowed('bob', $$select update_task_atomic(tests.account('Alfa'), pg_temp.task('Primo'), '{}', null,
    array[auth.uid()], null, array[(select id from tags)])$$, 'a valid tag replace');
select is((select count(*) from task_tags), 1::bigint, '... stores the tag');

-- Board moves ------------------------------------------------------------------------------------
select tests.allowed('bob', $$select create_task_atomic(tests.account('Alfa'), pg_temp.project(), null, jsonb_build_object('name', 'T' || n, 'status', 'da_fare', 'sort_order', n)) from generate_series(0, 3) n$$,
  'four tasks in da_fare');
select is(tests.read_as('bob', $$select move_task_board_atomic(tests.account('Alfa'), pg_temp.task('T3'), 'da_fare', null,
    array[pg_temp.task('T3'), pg_temp.task('T0'), pg_temp.task('T1'), pg_temp.task('T2')])->'states'$$)::jsonb,
  jsonb_build_object(pg_temp.task('T3'), '{"column_id": "da_fare", "sort_order": 0}'::jsonb,
                     pg_temp.task('T0'), '{"column_id": "da_fare", "sort_order": 1}'::jsonb,
                     pg_temp.task('T1'), '{"column_id": "da_fare", "sort_order": 2}'::jsonb,
                     pg_temp.task('T2'), '{"column_id": "da_fare", "sort_order": 3}'::jsonb),
  'a move to the top reorders every sibling and answers each changed position');
select is(tests.read_as('bob', $$select move_task_board_atomic(tests.account('Alfa'), pg_temp.task('T0'), 'completato')->'board'->>'sort_order'$$),
  '0', 'a move into an empty column puts the task first');
select is((select status || ' ' || progress from tasks where name = 'T0'), 'completato 100', 'a done task has progress 100');
select tests.allowed('bob', $$select move_task_board_atomic(tests.account('Alfa'), pg_temp.task('T0'), 'backlog')$$, 'back to a plain column');
select is((select progress from tasks where name = 'T0'), 0, '... resets its progress');
select is((select string_agg(event_type, ',' order by created_at) from task_activity_events where task_id = pg_temp.task('T0')),
          'created,column_moved,column_moved', 'column moves are logged');

-- Column rights of a member.
select tests.act_as('alice');
select set_project_member_column_permission(pg_temp.project(), tests.uid('bob'), 'errore', false);
select tests.act_as_operator();
select tests.refused('bob', $$select move_task_board_atomic(tests.account('Alfa'), pg_temp.task('T0'), 'errore')$$,
  '42501', 'Non sei autorizzato a spostare i task in questa colonna', 'bob may not move into a column denied to him');
select tests.refused('bob', $$select check_project_column_permission(pg_temp.project(), 'errore')$$,
  '42501', 'Non sei autorizzato a spostare i task in questa colonna', 'the check says so too');
select tests.allowed('alice', $$select check_project_column_permission(pg_temp.project(), 'errore')$$, 'the owner may');

-- Approvals ------------------------------------------------------------------------------------
select tests.act_as('alice');
select configure_task_approval_columns(pg_temp.project(), true, 'backlog', array[auth.uid()], null, '{}');
select tests.act_as_operator();
select is(tests.read_as('bob', $$select get_task_approval(pg_temp.task('Primo'))->>'approval_required'$$), 'true',
          'a member''s task needs approval once the policy is on');
select tests.allowed('bob', $$select review_task_approval(pg_temp.task('Primo'), 'request', 1, 'pronto', null)$$, 'bob asks for approval');
select tests.refused('bob', $$select review_task_approval(pg_temp.task('Primo'), 'approve', 1, '', null)$$,
  'TA003', 'Non sei tra gli approvatori di questo task.', 'bob cannot approve his own request');
select tests.refused('alice', $$select review_task_approval(pg_temp.task('Primo'), 'approve', 2, '', null)$$,
  'TA001', 'Lo stato dell''approvazione è cambiato. Ricarica e riprova.', 'a decision on a version the task never had');
select tests.allowed('alice', $$select review_task_approval(pg_temp.task('Primo'), 'approve', 1, 'ok', null)$$, 'alice approves');
select is((select status || ' ' || version || ' ' || approved_version from task_approval_states), 'approved 1 1',
          'the approved version is the current one');
select is((select count(*) from notifications where type = 'task_approval_requested' and recipient_user_id = tests.uid('alice')),
          1::bigint, 'the approver was told');

-- Comments ------------------------------------------------------------------------------------
select tests.allowed('bob', $$select save_task_comment(tests.account('Alfa'), pg_temp.project(), pg_temp.task('Primo'),
    'Ciao @[Alice](' || tests.uid('alice') || ')', array[tests.uid('alice'), tests.uid('carol')])$$, 'bob comments and mentions');
select is((select string_agg(user_id::text, ',') from task_comment_mentions), tests.uid('alice')::text,
          'only mentions of people who reach the project are kept');
select tests.refused('alice', $$select save_task_comment(tests.account('Alfa'), pg_temp.project(), pg_temp.task('Primo'), 'mio', '{}', (select id from task_comments))$$,
  'TC003', 'Puoi modificare o eliminare solo i tuoi commenti.', 'alice cannot edit bob''s comment');
select tests.allowed('alice', $$select delete_task_comment(tests.account('Alfa'), pg_temp.project(), pg_temp.task('Primo'), (select id from task_comments))$$,
  'the project owner removes it');
select isnt((select deleted_at from task_comments), null, '... it is marked deleted');

-- Columns ----------------------------------------------------------------------------------------
select is(tests.read_as('alice', $$select key from save_account_column(tests.account('Alfa'), null, 'rilascio', 'Rilascio', null, '#AABBCC', 'none', true, 'merge', 'release/1.0', true)$$),
  'rilascio', 'a merge column is saved');
select is((select color || ' ' || merge_target_branch || ' ' || sort_order from account_columns where key = 'rilascio'),
          '#aabbcc release/1.0 6', 'colour stored in lower case, placed last');
select tests.allowed('alice', $$select reorder_account_columns(tests.account('Alfa'), array(select id from account_columns where account_id = tests.account('Alfa') order by sort_order desc))$$,
  'columns reversed');
select is((select sort_order from account_columns where key = 'rilascio'), 0, '... the last is first');

-- The direct writes of the web UI, as it sends them ----------------------------------------
select tests.allowed('bob', q, 'bob writes directly: ' || what)
from (values
  ('a chat naming its creator', $$insert into ai_chats (account_id, project_id, created_by, title, kind, task_id)
      values (tests.account('Alfa'), pg_temp.project(), auth.uid(), 'Generale', 'general', null)$$),
  ('a tag naming its creator', $$insert into tags (account_id, created_by, name, color) values (tests.account('Alfa'), auth.uid(), 'bello', '#112233')$$),
  ('a board state upsert', $$insert into task_board_states (task_id, account_id, project_id, column_id, sort_order)
      select id, account_id, project_id, 'revisione', 4 from tasks where name = 'T1'
      on conflict (task_id) do update set task_id = excluded.task_id, account_id = excluded.account_id,
        project_id = excluded.project_id, column_id = excluded.column_id, sort_order = excluded.sort_order$$),
  ('an autopilot rule upsert', $$insert into office_autonomy_rules (account_id, user_id, project_id, enabled)
      values (tests.account('Alfa'), auth.uid(), pg_temp.project(), true)
      on conflict (account_id, user_id, project_id) do update set account_id = excluded.account_id,
        user_id = excluded.user_id, project_id = excluded.project_id, enabled = excluded.enabled$$),
  ('a learning run', $$insert into project_learning_runs (account_id, project_id, user_id, provider) values (tests.account('Alfa'), pg_temp.project(), auth.uid(), 'x')$$)
) as t(what, q);
select tests.refused('bob', $$insert into ai_chats (account_id, project_id, created_by, title) values (tests.account('Alfa'), pg_temp.project(), tests.uid('alice'), 'x')$$,
  '42501', 'new row violates row-level security policy for table "ai_chats"', 'a chat in someone else''s name');
select tests.refused('bob', $$insert into tags (account_id, created_by, name, color) values (tests.account('Alfa'), tests.uid('alice'), 'suo', '#112233')$$,
  '42501', 'new row violates row-level security policy for table "tags"', 'a tag in someone else''s name');
select is((select column_id || ' ' || sort_order from task_board_states where task_id = pg_temp.task('T1')), 'revisione 4', 'the upsert moved the card');
-- A chat is deleted, with its messages, by a member who may write chats; an
-- outsider's delete touches nothing.
insert into ai_messages (chat_id, role, content) select id, 'user', 'ciao' from ai_chats where title = 'Generale';
select is(tests.read_as('carol', $$with gone as (delete from ai_chats where title = 'Generale' returning id) select count(*)::text from gone$$),
  '0', 'an outsider deletes no chat');
select is(tests.read_as('bob', $$with gone as (delete from ai_chats where title = 'Generale' returning id) select count(*)::text from gone$$),
  '1', 'a member deletes the chat');
select is((select count(*)::int from ai_messages m where not exists (select 1 from ai_chats c where c.id = m.chat_id)), 0,
  '... and its messages go with it');


-- A reorder entry without a parent leaves the parent alone.
select tests.allowed('bob', $$select update_tasks_order_atomic(tests.account('Alfa'), jsonb_build_array(jsonb_build_object('id', pg_temp.task('Secondo'), 'sort_order', 9)))$$,
  'a reorder without parent');
select is((select parent_task_id from tasks where name = 'Secondo'), null::uuid, '... Secondo has no parent, as before');
select tests.allowed('bob', $$select update_tasks_order_atomic(tests.account('Alfa'), jsonb_build_array(jsonb_build_object('id', pg_temp.task('T2'), 'sort_order', 1, 'parent_task_id', pg_temp.task('T1'))))$$,
  'a reorder under a parent');
select tests.allowed('bob', $$select update_tasks_order_atomic(tests.account('Alfa'), jsonb_build_array(jsonb_build_object('id', pg_temp.task('T2'), 'sort_order', 2)))$$,
  'then a reorder without parent');
select is((select parent_task_id from tasks where name = 'T2'), pg_temp.task('T1'), '... keeps the parent');
select tests.refused('bob', $$select update_tasks_order_atomic(tests.account('Alfa'), jsonb_build_array(jsonb_build_object('id', pg_temp.task('T2'), 'name', 'x')))$$,
  'TK002', 'Dati del task non validi: p_updates.', 'a reorder entry carrying other fields');

select * from finish();
rollback;
