// replaced by the ADO-style layer
