#pragma once
// The word-processing unit (document model, codec, editor) lives here.
